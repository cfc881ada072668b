// The viewer leaves the hardware cursor alone (cursor_change false), so it
// stays hidden as on the catalogue screen.
#include "catalogue/actual_display.h"

#include <string>

#include "store/exit_code.h"
#include "viewer/display_file.h"

namespace zelmor {

void actual_display(Console& console, Container& container, CopyBuffer& buffer, int k,
                    bool& change_in_colors) {
  file_record_type& r = container.file_record;
  const std::string internal_file_name = r.names[k].str();
  const int32_t textfile_size = r.sizes[k];
  const int32_t textfile_offset = r.offsets[k];
  uint8_t foreground_color = r.fore[k];
  uint8_t background_color = r.bkg[k];
  int16_t formatt = r.formats[k];

  const uint8_t save_fore = foreground_color;
  const uint8_t save_back = background_color;
  const int16_t save_format = formatt;

  console.GotoXY(1, 1);
  int16_t dos_error = 0;
  display_file(console, buffer.data(), container.magic_production_exe_size(), container.size(),
               internal_file_name, container.path(), textfile_size, textfile_offset, false, true,
               foreground_color, background_color, formatt, dos_error);

  // Stored before the error test: a failed viewing still keeps its colours
  // in memory, though nothing of this run is written afterwards.
  r.fore[k] = foreground_color;
  r.bkg[k] = background_color;
  r.formats[k] = formatt;
  if (dos_error != 0) end_run(display_dos_error(dos_error));

  if (foreground_color != save_fore || background_color != save_back || formatt != save_format) {
    change_in_colors = true;
  }
}

}  // namespace zelmor

// The viewer leaves the hardware cursor alone (cursor_change false), so it
// stays hidden as on the catalogue screen.
#include "catalogue/actual_display.h"

#include <string>

#include "store/exit_code.h"
#include "viewer/display_file.h"

namespace zelmor {

void actual_display(Console& console, Container& container, CopyBuffer& buffer, int k,
                    bool& change_in_colors) {
  const Entry before = container.file_record[k];
  Entry viewed = before;

  console.GotoXY(1, 1);
  int16_t dos_error = 0;
  display_file(console, buffer.data(), container.magic_production_exe_size(), container.size(),
               viewed.name.str(), container.path(), viewed.size, viewed.offset, false, true,
               viewed.fore, viewed.bkg, viewed.format, dos_error);

  // Stored before the error test: a failed viewing still keeps its colours
  // in memory, though nothing of this run is written afterwards.
  container.file_record[k] = viewed;
  if (dos_error != 0) end_run(display_dos_error(dos_error));

  if (viewed != before) change_in_colors = true;
}

}  // namespace zelmor

// The viewer leaves the hardware cursor alone (cursor_change false), so it
// stays hidden as on the catalogue screen.
#include "catalogue/view_entry.h"

#include <string>

#include "store/exit_code.h"
#include "text/container_text_source.h"
#include "viewer/display_file.h"

namespace zelmor {

void view_entry(Console& console, Container& container, CopyBuffer& buffer, int k,
                bool& record_changed, const std::string& search) {
  const Entry before = container.file_record[k];
  Entry viewed = before;

  console.GotoXY(1, 1);
  ContainerTextSource source(container, before.offset);
  const ViewResult result = display_file(ViewRequest{.console = console,
                                                     .source = source,
                                                     .buffer = buffer.span(),
                                                     .file_name = before.name.str(),
                                                     .textfile_size = before.size,
                                                     .cursor_change = false,
                                                     .page_numbers_wanted = true,
                                                     .foreground = before.fore,
                                                     .background = before.bkg,
                                                     .marked_page = before.marked_page,
                                                     .initial_search = search});
  viewed.fore = result.foreground;
  viewed.bkg = result.background;
  viewed.marked_page = result.marked_page;
  const int16_t dos_error = result.dos_error;

  // Stored before the error test: a failed viewing still keeps its colours
  // in memory, though nothing of this run is written afterwards.
  container.file_record[k] = viewed;
  if (dos_error != 0) end_run(display_dos_error(dos_error));

  if (viewed != before) record_changed = true;
}

}  // namespace zelmor

// The viewer leaves the hardware cursor alone (cursor_change false), so it
// stays hidden as on the catalogue screen.
#include "catalogue/view_entry.h"

#include <string>

#include "catalogue/reading_state.h"
#include "store/exit_code.h"
#include "text/container_text_source.h"
#include "viewer/display_file.h"

namespace zelmor {

void view_entry(Console& console, Container& container, CopyBuffer& buffer, int k,
                bool& record_changed, const std::string& search) {
  const Entry& entry = container.entry(k);
  const ViewState before = entry.view;
  // Its offset is where the text was left; the reader's use of it is its own.
  const ReadingState reading = reading_state_of(container, k);

  console.GotoXY(1, 1);
  ContainerTextSource source(container, k);
  const ViewResult result = display_file(ViewRequest{.console = console,
                                                     .source = source,
                                                     .buffer = buffer.span(),
                                                     .file_name = entry.name.str(),
                                                     .textfile_size = entry.size,
                                                     .cursor_change = false,
                                                     .page_numbers_wanted = true,
                                                     .foreground = before.text_colour,
                                                     .background = before.background_colour,
                                                     .marked_page = before.marked_page,
                                                     .initial_search = search,
                                                     .encoding = shown_encoding(reading.encoding)});
  const ViewState viewed{result.foreground, result.background, result.marked_page};

  // Stored before the error test: a failed viewing still keeps its colours
  // in memory, though nothing of this run is written afterwards.
  container.set_view_state(k, viewed);
  const bool reading_changed =
      keep_reading_state(container, k, {result.left_at, chosen_encoding(result.encoding)});
  if (result.dos_error != 0) end_run(display_dos_error(result.dos_error));

  if (viewed != before || reading_changed) record_changed = true;
}

}  // namespace zelmor

// The option's wait notice is said at once, unlike the notices list: no
// screen is shown, so a line on standard error lands nowhere in the output.
#include "shell/option_library.h"

#include "platform/console/shown_text.h"
#include "platform/process/run_end.h"
#include "shell/exit_status.h"
#include "store/exit_code.h"
#include "store/lock_wait_at_console.h"

namespace zelmor {

int read_for_option(LibraryReader& reader, const OptionLibrary& library, OptionStderr& err) {
  reader.set_lock_wait(lock_wait_told_by(
      [&err](std::string_view line) { err.say(shown_text(line, ShownCharset::kUtf8)); },
      library.wait_bound));
  try {
    reader.read_or_end_run();
  } catch (const RunEnded& ended) {
    err.say_notices(reader.notices());
    const int16_t code = ended.code.value_or(code_value(ExitCode::kReadError));
    if (!ended.reason.empty()) {
      err.say_shown(ended.reason);
    } else {
      err.say("zelmor: file read error");
    }
    // The code is the option's status; a run ended without one was not read.
    return code == code_value(ExitCode::kNone) ? kStatusReadError : code;
  }
  return kStatusDone;
}

}  // namespace zelmor

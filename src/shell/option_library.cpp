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
  LockWait wait = library.wait;
  wait.on_long_wait = [&err](const HeldBy& holder) {
    err.say(shown_text(waiting_notice(holder), ShownCharset::kUtf8));
  };
  if (library.wait_bound) wait.give_up_after = library.wait_bound;
  try {
    reader.read_or_end_run(wait);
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

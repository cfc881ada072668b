// The option's wait notice is written at once, unlike the notices list: no
// screen is shown, so a line on standard error lands nowhere in the output.
// Notices and reasons quote names and paths, so they go out as shown_text
// shows them, as run.cpp sends the screen run's.
#include "shell/option_library.h"

#include "platform/console/shown_text.h"
#include "platform/process/run_end.h"
#include "store/exit_code.h"
#include "store/lock_wait_at_console.h"

namespace zelmor {

int read_for_option(LibraryReader& reader, const OptionLibrary& library, std::FILE* err) {
  LockWait wait = library.wait;
  wait.on_long_wait = [err] {
    std::fprintf(err, "%s\n", kWaitingNotice);
    std::fflush(err);
  };
  if (library.wait_bound) wait.give_up_after = library.wait_bound;
  try {
    reader.read(wait);
  } catch (const RunEnded& ended) {
    say_notices(reader, err);
    const int code = ended.code.value_or(code_value(ExitCode::kReadError));
    if (!ended.reason.empty()) {
      std::fprintf(err, "zelmor: %s\n", shown_text(ended.reason, ShownCharset::kUtf8).c_str());
    } else {
      std::fputs("zelmor: file read error\n", err);
    }
    return code == 0 ? code_value(ExitCode::kReadError) : code;
  }
  return 0;
}

void say_notices(LibraryReader& reader, std::FILE* err) {
  for (const std::string& line : reader.notices().take()) {
    std::fprintf(err, "%s\n", shown_text(line, ShownCharset::kUtf8).c_str());
  }
}

}  // namespace zelmor

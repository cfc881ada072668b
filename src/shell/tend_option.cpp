// A failure below ends the run by throwing RunEnded, caught here as the
// full run's shell catches it; its report line goes to standard error, since
// these options keep standard output for nothing but what was asked. Every
// line goes out through OptionStderr, the reason as shown_text shows it, as
// the other options and the full-screen run show theirs.
#include "shell/tend_option.h"

#include <optional>
#include <string>

#include "platform/process/run_end.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/exit_report.h"
#include "shell/exit_status.h"
#include "shell/option_stderr.h"
#include "store/compaction.h"
#include "store/container.h"
#include "transfer/tending.h"

namespace zelmor {
namespace {

// The report's text for a code. Code 8's own text speaks of storing files,
// an import's work; a removal, a renaming or a compaction says what it
// could not do, with the same status.
std::optional<std::string> tending_message(ExitCode code) {
  if (code == ExitCode::kReadOnlyLibrary) {
    return "cannot change the library: library is read-only";
  }
  return exit_message(code);
}

bool run(const Request& request, Container& container, Notices& notices) {
  switch (request.mode) {
    case Mode::kRemove:
      return remove_entries_or_end_run(container, request.entries, notices);
    case Mode::kRename:
      return rename_entry_or_end_run(container, request.entries[0], request.entries[1], notices);
    case Mode::kCompact:
      compact_or_end_run(container);
      return true;
    default:
      return false;
  }
}

}  // namespace

int run_tending_option(const Request& request, const OptionLibrary& library) {
  OptionStderr err;
  if (library.path.empty() || !holds_program_image(library.path, library.image_size)) {
    err.say("zelmor: file read error");
    return kStatusReadError;
  }
  signals::install();
  Container container(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(container, library, err)) return failed;
  Notices said;
  int status = kStatusDone;
  try {
    status = run(request, container, said) ? kStatusDone : kStatusFailed;
  } catch (const RunEnded& ended) {
    const auto code = static_cast<ExitCode>(ended.code.value_or(code_value(ExitCode::kNone)));
    status = exit_status(code);
    if (const auto message = tending_message(code)) said.add("zelmor: " + *message);
    if (!ended.reason.empty()) said.add("zelmor: " + ended.reason);
  }
  err.say_notices(container.notices());
  err.say_notices(said);
  if (const int sig = signals::stop_signal()) status = signal_status(sig);
  return status;
}

}  // namespace zelmor

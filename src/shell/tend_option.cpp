// A failure below ends the run by throwing RunEnded, caught here as the
// full run's shell catches it; its report line goes to standard error, since
// these options keep standard output for nothing but what was asked.
#include "shell/tend_option.h"

#include <cstdio>

#include "platform/process/run_end.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/exit_report.h"
#include "store/compaction.h"
#include "store/container.h"
#include "transfer/tending.h"

namespace zelmor {
namespace {

bool run(const Request& request, Container& container, Notices& notices) {
  switch (request.mode) {
    case Mode::kRemove:
      return remove_entries(container, request.entries, notices);
    case Mode::kRename:
      return rename_entry(container, request.entries[0], request.entries[1], notices);
    case Mode::kCompact:
      compact_container(container);
      return true;
    default:
      return false;
  }
}

}  // namespace

int run_tending_option(const Request& request, const OptionLibrary& library) {
  if (library.path.empty() || !holds_program_image(library.path, library.image_size)) {
    std::fputs("zelmor: file read error\n", stderr);
    return code_value(ExitCode::kReadError);
  }
  signals::install();
  Container container(library.path, library.image_size, library.started);
  container.set_wait_bound(library.wait_bound);
  if (const int failed = read_for_option(container, library, stderr)) return failed;
  Notices said;
  int status = 0;
  try {
    status = run(request, container, said) ? 0 : 1;
  } catch (const RunEnded& ended) {
    const auto code = static_cast<ExitCode>(ended.code.value_or(0));
    status = exit_status(code);
    if (const auto message = exit_message(code)) said.add("zelmor: " + *message);
    if (!ended.reason.empty()) said.add("zelmor: " + ended.reason);
  }
  say_notices(container, stderr);
  for (const std::string& line : said.take()) std::fprintf(stderr, "%s\n", line.c_str());
  if (const int sig = signals::stop_signal()) status = 128 + sig;
  return status;
}

}  // namespace zelmor

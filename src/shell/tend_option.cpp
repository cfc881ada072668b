// A failure below ends the run by throwing RunEnded, caught here as the
// full run's shell catches it; its report line goes to standard error, since
// these options keep standard output for nothing but what was asked.
#include "shell/tend_option.h"

#include <cstdio>
#include <optional>

#include "platform/process/run_end.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/exit_report.h"
#include "store/compaction.h"
#include "store/container.h"
#include "transfer/tending.h"

namespace zelmor {
namespace {

bool run(const Option& option, Container& container, Notices& notices) {
  switch (option.kind) {
    case OptionKind::kRemove:
      return remove_entries(container, option.names, notices);
    case OptionKind::kRename:
      return rename_entry(container, option.names[0], option.names[1], notices);
    case OptionKind::kCompact:
      compact_container(container);
      return true;
    default:
      return false;
  }
}

}  // namespace

int run_tending_option(const Option& option, const std::string& container_path,
                       int64_t image_size) {
  if (container_path.empty() || !holds_program_image(container_path, image_size)) {
    std::fputs("zelmor: file read error\n", stderr);
    return code_value(ExitCode::kReadError);
  }
  signals::install();
  std::optional<Container> container;
  Notices said;
  int status = 0;
  std::string reason;
  try {
    container.emplace(container_path, image_size);
    container->read();
    status = run(option, *container, said) ? 0 : 1;
  } catch (const RunEnded& ended) {
    const auto code = static_cast<ExitCode>(ended.code.value_or(0));
    status = exit_status(code);
    if (const auto message = exit_message(code)) said.add("zelmor: " + *message);
    if (!ended.reason.empty()) said.add("zelmor: " + ended.reason);
  }
  if (container) {
    for (const std::string& line : container->notices().take())
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  for (const std::string& line : said.take()) std::fprintf(stderr, "%s\n", line.c_str());
  if (const int sig = signals::stop_signal()) status = 128 + sig;
  return status;
}

}  // namespace zelmor

// The program entry. --help and --version answer without touching the
// container, and --list and --cat only read it, without a terminal; every
// other run re-executes from a private copy of the image (so the container
// can be written), then runs and prints the exit report once the terminal
// is restored.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/library_grep.h"
#include "shell/options.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  const zelmor::Option option = zelmor::parse_option({argv + 1, argv + argc});
  switch (option.kind) {
    case zelmor::OptionKind::kHelp:
      std::fputs(zelmor::usage_text(), stdout);
      return 0;
    case zelmor::OptionKind::kVersion:
      std::printf("Zelmor %s\n", ZELMOR_VERSION);
      return 0;
    case zelmor::OptionKind::kMisused:
      std::fprintf(stderr, "zelmor: %s: unknown option or wrong parameters\n%s",
                   option.misused.c_str(), zelmor::usage_line());
      return zelmor::kStatusMisused;
    case zelmor::OptionKind::kList:
    case zelmor::OptionKind::kCat:
    case zelmor::OptionKind::kGrep: {
      const zelmor::ContainerLaunch launch = zelmor::prepare_container(argc, argv);
      zelmor::OptionLibrary library;
      library.path = launch.container_path;
      library.image_size = launch.image_size;
      library.started = launch.started;
      library.wait_bound = option.wait_bound;
      if (option.kind == zelmor::OptionKind::kGrep) {
        return zelmor::grep_library(library, option.names.front(), stdout, stderr);
      }
      return zelmor::run_library_option(option, library);
    }
    case zelmor::OptionKind::kNone:
      break;
  }

  const zelmor::ContainerLaunch launch = zelmor::prepare_container(argc, argv);
  zelmor::signals::install();

  zelmor::ProgramInputs inputs;
  inputs.params.assign(argv + 1 + option.leading, argv + argc);
  inputs.exe_path = launch.container_path;
  inputs.image_size = launch.image_size;
  inputs.started = launch.started;
  inputs.wait_bound = option.wait_bound;

  zelmor::RunOutcome outcome;
  {
    auto terminal = zelmor::make_system_terminal();
    outcome = zelmor::run_program(inputs, *terminal);
    terminal->restore();
  }
  std::fputs(outcome.notices.c_str(), stderr);
  std::fputs(outcome.report.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(outcome.reason_line.c_str(), stderr);
  return outcome.status;
}

// The program entry. --help and --version answer without touching the
// container; every other run re-executes from a private copy of the image
// (so the container can be written), then runs and prints the exit report
// once the terminal is restored.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/run.h"

namespace {

constexpr const char* kUsage =
    "Usage: zelmor [export [--long-names] | template | PATTERN...]\n"
    "\n"
    "A self-contained text library: this file carries its own texts.\n"
    "  zelmor             show the catalogue of stored texts and read them\n"
    "  zelmor PATTERN...  store the matching text files (for example *.txt)\n"
    "  zelmor export      write the stored texts back into this directory\n"
    "    --long-names     under the long names the import kept in their descriptions\n"
    "  zelmor template    write ZELMOR.EXE, an empty library, into this directory\n"
    "  zelmor --help      show this help\n"
    "  zelmor --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Zelmor %s\n", ZELMOR_VERSION);
    return 0;
  }

  const zelmor::ContainerLaunch launch = zelmor::prepare_container(argc, argv);
  zelmor::signals::install();

  zelmor::ProgramInputs inputs;
  inputs.params.assign(argv + 1, argv + argc);
  inputs.exe_path = launch.container_path;
  inputs.image_size = launch.image_size;

  zelmor::RunOutcome outcome;
  {
    auto terminal = zelmor::make_system_terminal();
    outcome = zelmor::run_program(inputs, *terminal);
    terminal->restore();
  }
  for (const std::string& line : outcome.notices) std::fprintf(stderr, "%s\n", line.c_str());
  std::fputs(outcome.report.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(outcome.reason_line.c_str(), stderr);
  return outcome.status;
}

// The program entry: the command line is read here, once, into the request
// every later step works from. --help, --version and a usage error answer
// at once without touching the container; every other run first
// re-executes from a private copy of the image, so that the container is
// never held busy by a run that may last (the options that only read it,
// --list, --cat and --grep, included: see docs/ARCHITECTURE.md,
// "Start-up"). The options then run without a terminal; the rest run and
// print the exit report once the terminal is restored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/terminal.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/exit_status.h"
#include "shell/option_stderr.h"
#include "shell/options.h"
#include "shell/request.h"
#include "shell/run.h"
#include "shell/tend_option.h"
#include "shell/usage.h"

namespace {

// ZELMOR_NO_REEXEC=1 runs the image where it was started, so a test can
// hold a library busy as a run being started holds it. Only the test
// container reads it (built with ZELMOR_TEST_SEAMS=ON, beside the one that
// is installed): in a shipped program anyone who may start a library could
// keep its owner from writing it.
bool in_place_asked() {
#ifdef ZELMOR_TEST_SEAMS
  const char* value = std::getenv("ZELMOR_NO_REEXEC");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
#else
  return false;
#endif
}

zelmor::ContainerLaunch launch_container(int argc, char** argv) {
  return zelmor::prepare_container(argc, argv, in_place_asked());
}

// The library an option works on: the container this run was started as
// (after the re-execution), with the request's bound on lock waits.
zelmor::OptionLibrary option_library(int argc, char** argv, const zelmor::Request& request) {
  const zelmor::ContainerLaunch launch = launch_container(argc, argv);
  zelmor::OptionLibrary library;
  library.path = launch.container_path;
  library.image_size = launch.image_size;
  library.started = launch.started;
  library.wait_bound = request.wait_bound;
  return library;
}

}  // namespace

int main(int argc, char** argv) {
  const zelmor::Request request = zelmor::parse_request({argv + 1, argv + argc});
  switch (request.mode) {
    case zelmor::Mode::kHelp:
      std::fputs(zelmor::help_text().c_str(), stdout);
      return zelmor::kStatusDone;
    case zelmor::Mode::kVersion:
      std::printf("Zelmor %s\n", ZELMOR_VERSION);
      return zelmor::kStatusDone;
    case zelmor::Mode::kMisused:
      zelmor::OptionStderr().write(zelmor::misuse_text(request.misused, request.hint));
      return zelmor::kStatusMisused;
    case zelmor::Mode::kList:
    case zelmor::Mode::kCat:
    case zelmor::Mode::kGrep: {
      const zelmor::OptionLibrary library = option_library(argc, argv, request);
      if (request.mode == zelmor::Mode::kGrep) {
        return zelmor::run_grep_option(library, request.text, stdout, stderr);
      }
      return zelmor::run_library_option(request, library);
    }
    case zelmor::Mode::kRemove:
    case zelmor::Mode::kRename:
    case zelmor::Mode::kCompact:
      return zelmor::run_tending_option(request, option_library(argc, argv, request));
    case zelmor::Mode::kCatalogue:
    case zelmor::Mode::kImport:
    case zelmor::Mode::kReplace:
    case zelmor::Mode::kUpdate:
    case zelmor::Mode::kExport:
    case zelmor::Mode::kTemplate:
      break;
  }

  const zelmor::ContainerLaunch launch = launch_container(argc, argv);
  zelmor::signals::install();

  zelmor::ProgramInputs inputs;
  inputs.request = request;
  inputs.exe_path = launch.container_path;
  inputs.image_size = launch.image_size;
  inputs.started = launch.started;

  zelmor::RunOutcome outcome;
  {
    // An export of named entries only writes its lines: kept in the
    // terminal's scrollback, as a command's output is.
    const bool lines_only = request.mode == zelmor::Mode::kExport && !request.entries.empty();
    auto terminal = lines_only ? zelmor::make_line_terminal() : zelmor::make_system_terminal();
    outcome = zelmor::run_program(inputs, *terminal);
    terminal->restore();
  }
  std::fputs(outcome.notices.c_str(), stderr);
  std::fputs(outcome.guide.c_str(), stdout);
  std::fputs(outcome.report.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(outcome.reason_line.c_str(), stderr);
  return outcome.status;
}

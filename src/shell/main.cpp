// The program entry: the command line is read here, once, into the request
// every later step works from, and the request's row says how the run goes.
// A mode that does not use the library (--help, --version, a usage error)
// answers at once without touching the container. A short run that only
// reads it runs in place; every other run first re-executes from a private
// copy of the image, so that the container is never held busy by a run that
// may last (see docs/ARCHITECTURE.md, "Start-up"). A mode without a screen
// then runs and says its lines as they come; the rest run on the terminal
// and print the exit report once it is restored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/console/terminal.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"
#include "shell/exit_status.h"
#include "shell/option_stderr.h"
#include "shell/output_check.h"
#include "shell/request.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "store/library_file.h"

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

// A run that only reads the library, shows no screen and writes where no
// reader can hold it back (--list's few lines anywhere; --cat and --grep
// into a file or /dev/null) keeps the container busy only for as long as
// it reads, which a writer waits out. It starts in place, and housekeeping
// moves it to a copy when it finds it may last after all.
bool short_read_only(const zelmor::Request& request) {
  const zelmor::CommandRow& row = *request.row;
  if (row.library != zelmor::LibraryUse::kReads || row.setting != zelmor::Setting::kLines) {
    return false;
  }
  return row.mode == zelmor::Mode::kList || zelmor::standard_output_never_waits();
}

// The catalogue on the full screen draws its first screen in place and
// moves to its copy before it reads the first key, the one wait that may
// last: until then it only reads, as a short run does.
bool first_screen_in_place(const zelmor::Request& request) {
  return request.row->mode == zelmor::Mode::kCatalogue && zelmor::full_screen_possible();
}

zelmor::StartPlace start_place(const zelmor::Request& request) {
  if (in_place_asked()) return zelmor::StartPlace::kInPlace;
  // On a library opened as data the running program is only the reader:
  // it runs from a private copy only when it is a library itself that its
  // user may write, which a long run would otherwise hold busy.
  if (!request.library_file.empty()) {
    return zelmor::running_library_writable() ? zelmor::StartPlace::kCopy
                                              : zelmor::StartPlace::kInPlace;
  }
  if (short_read_only(request) || first_screen_in_place(request)) {
    return zelmor::StartPlace::kInPlaceUntilItLasts;
  }
  return zelmor::StartPlace::kCopy;
}

zelmor::ProgramInputs program_inputs(int argc, char** argv, const zelmor::Request& request) {
  zelmor::ProgramInputs inputs;
  inputs.request = request;
  if (request.row->library == zelmor::LibraryUse::kNone) return inputs;
  const zelmor::StartPlace place = start_place(request);
  inputs.in_place_until_it_lasts = place == zelmor::StartPlace::kInPlaceUntilItLasts;
  const zelmor::ContainerLaunch launch = zelmor::prepare_container(argc, argv, place);
  inputs.exe_path = launch.container_path;
  inputs.image_size = launch.image_size;
  inputs.started = launch.started;
  if (!request.library_file.empty()) {
    inputs.library_file =
        std::make_shared<zelmor::OpenedLibrary>(zelmor::open_library_as_data(request.library_file));
  }
  return inputs;
}

// Refused before the run, before any terminal is taken: FILE of -f FILE is
// no library, or an import was given one to store. The line, on standard
// error, and the status; none when the run goes on.
std::optional<int> refusal_before_run(const zelmor::ProgramInputs& inputs) {
  zelmor::OptionStderr err;
  if (inputs.library_file && !inputs.library_file->refusal.empty()) {
    err.say_shown(inputs.library_file->refusal);
    return zelmor::kStatusFailed;
  }
  if (const auto line = zelmor::library_among_operands(inputs)) {
    err.say_shown(*line);
    return zelmor::kStatusMisused;
  }
  return std::nullopt;
}

// An export of named entries only writes its lines: kept in the terminal's
// scrollback, as a command's output is. They are its result, so lines lost
// on the way fail the run.
bool lines_only(const zelmor::Request& request) {
  return request.row->setting == zelmor::Setting::kScreenUnlessOperands &&
         !request.operands.empty();
}

std::unique_ptr<zelmor::Terminal> terminal_for(const zelmor::Request& request) {
  return lines_only(request) ? zelmor::make_line_terminal() : zelmor::make_system_terminal();
}

}  // namespace

int main(int argc, char** argv) {
  const zelmor::Request request = zelmor::parse_request({argv + 1, argv + argc});
  const zelmor::CommandRow& row = *request.row;
  const zelmor::ProgramInputs inputs = program_inputs(argc, argv, request);
  if (const std::optional<int> refused = refusal_before_run(inputs)) return *refused;
  // A change, and the screen, end in order when told to stop.
  if (row.library == zelmor::LibraryUse::kWrites || row.setting != zelmor::Setting::kLines) {
    zelmor::signals::install();
  }
  if (row.setting == zelmor::Setting::kLines) return zelmor::run_without_screen(inputs).status;

  zelmor::RunOutcome outcome;
  int lines_lost = 0;
  {
    const auto terminal = terminal_for(request);
    if (inputs.in_place_until_it_lasts) {
      terminal->before_first_input([] { zelmor::move_to_private_copy(); });
    }
    outcome = zelmor::run_program(inputs, *terminal);
    terminal->restore();
    lines_lost = terminal->output_error();
  }
  std::fputs(outcome.notices.c_str(), stderr);
  std::fputs(outcome.guide.c_str(), stdout);
  std::fputs(outcome.report.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(outcome.reason_line.c_str(), stderr);
  if (lines_only(request)) {
    zelmor::OptionStderr err;
    if (!zelmor::output_reached(stdout, err, lines_lost) && outcome.status == zelmor::kStatusDone) {
      outcome.status = zelmor::kStatusFailed;
    }
  }
  return outcome.status;
}

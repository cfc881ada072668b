// Failures anywhere below end the run by throwing RunEnded, which carries
// the code to end with or leaves the pending code standing; this is the one place that catches it.
// Faults the program does not detect itself (memory exhausted, an unexpected exception) still pass
// through the exit procedure and its report. Nothing is written to stderr
// here: under the full screen it would be lost, so every line goes into the
// outcome, printed once the terminal is restored, each as shown_text shows
// it, since notices and reasons quote stored names and paths.
#include "shell/run.h"

#include <exception>
#include <new>
#include <string>

#include "platform/console/console.h"
#include "platform/console/shown_text.h"
#include "platform/process/run_end.h"
#include "platform/process/signals.h"
#include "shell/exit_report.h"
#include "shell/exit_status.h"

namespace zelmor {
namespace {

// Closes the container, shows the cursor and gives the screen back in the
// attribute the run started with. It runs after the catch: a stop signal
// that came while the run was unwinding is held here, so no file operation
// of the exit procedure ends the run a second time, outside the catch; the
// signal still sets the status.
void exit_procedure(RunState& run, uint8_t start_attribute) {
  const signals::SignalHold exiting;
  // Still open only where a failure or a stop cut a mode short: that end is
  // the one reported.
  if (run.container && run.container->file().is_open()) run.container->file().CloseGivenUp();
  run.console.cursor(true);
  run.console.SetTextAttr(start_attribute);
  run.console.Window(1, 1, kScreenColumns, kScreenRows);
  run.console.ClrScr();
}

std::string stderr_line(const std::string& text) {
  return "zelmor: " + shown_text(text, ShownCharset::kUtf8) + "\n";
}

}  // namespace

RunOutcome run_program(const ProgramInputs& inputs, Terminal& terminal) {
  Console console(terminal);
  RunState run(console);
  const uint8_t start_attribute = console.TextAttr();
  bool unexpected = false;
  std::string unexpected_line;
  try {
    housekeeping(run, inputs);
    dispatch(run);
  } catch (const RunEnded& ended) {
    if (ended.code) run.pending = static_cast<ExitCode>(*ended.code);
    run.end_reason = ended.reason;
  } catch (const std::bad_alloc&) {
    unexpected_line = stderr_line("out of memory");
    unexpected = true;
  } catch (const std::exception& e) {
    unexpected_line = stderr_line(e.what());
    unexpected = true;
  }
  exit_procedure(run, start_attribute);

  RunOutcome outcome;
  outcome.report = exit_report(run.pending);
  if (run.container) {
    for (const std::string& line : run.container->notices().take()) {
      outcome.notices += shown_text(line, ShownCharset::kUtf8) + "\n";
    }
  }
  outcome.notices += unexpected_line;
  outcome.status = exit_status(run.pending);
  outcome.guide = run.guide;
  if (run.entry_missing && outcome.status == kStatusDone) outcome.status = kStatusFailed;
  if (!run.end_reason.empty() && outcome.status != 0) {
    outcome.reason_line = stderr_line(run.end_reason);
  }
  if (unexpected && outcome.status == kStatusDone) outcome.status = kStatusFailed;
  // Told to stop, the run says so as a shell would for a process the signal
  // ended; the report still names the code it stopped with.
  if (const int sig = signals::stop_signal()) outcome.status = signal_status(sig);
  return outcome;
}

}  // namespace zelmor

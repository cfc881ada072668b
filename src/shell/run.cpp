// Failures anywhere below end the run by throwing RunEnded, which carries
// the code to end with or leaves the pending code standing; run_mode is the
// one place that catches it, for every mode. Faults the program does not
// detect itself (memory exhausted, an unexpected exception) still pass
// through the exit procedure and its report. On the full screen nothing is
// written to stderr here: it would be lost, so every line goes into the
// outcome, printed once the terminal is restored. Either way each line goes
// out as shown_text shows it, since notices and reasons quote stored names
// and paths.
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

// Closes the container and, on the full screen, shows the cursor and gives
// the screen back in the attribute the run started with. It runs after the
// catch: a stop signal that came while the run was unwinding is held here,
// so no file operation of the exit procedure ends the run a second time,
// outside the catch; the signal still sets the status.
void exit_procedure(RunState& run, uint8_t start_attribute) {
  const signals::SignalHold exiting;
  // Still open only where a failure or a stop cut a mode short: that end is
  // the one reported.
  if (run.container && run.container->file().is_open()) run.container->file().CloseGivenUp();
  if (!run.console) return;
  run.console->cursor(true);
  run.console->SetTextAttr(start_attribute);
  run.console->Window(1, 1, kScreenColumns, kScreenRows);
  run.console->ClrScr();
}

std::string shown_line(const std::string& text) {
  return shown_text(text, ShownCharset::kUtf8) + "\n";
}

// The status: the code's, else the mode's own, else 1 for a failure the
// run went on from; a stop signal says so as a shell would for a process
// the signal ended (the report still names the code it stopped with).
int status_of(const RunState& run, const RunEnding& ending, bool unexpected) {
  int status = ending.status;
  if (status == kStatusDone && run.status) status = *run.status;
  if (status == kStatusDone && (run.failed || unexpected)) status = kStatusFailed;
  if (const int sig = signals::stop_signal()) status = signal_status(sig);
  return status;
}

// The end as a full-screen run reports it, once the terminal is back.
RunOutcome screen_outcome(RunState& run, const RunEnding& ending, int status,
                          const std::string& unexpected) {
  RunOutcome outcome;
  outcome.report = "Zelmor\n" + (ending.report ? *ending.report + "\n" : "");
  if (run.container) {
    for (const std::string& line : run.container->notices().take()) {
      outcome.notices += shown_line(line);
    }
  }
  if (!unexpected.empty()) outcome.notices += shown_line("zelmor: " + unexpected);
  outcome.status = status;
  outcome.guide = run.guide;
  if (!run.end_reason.empty() && status != kStatusDone) {
    outcome.reason_line = shown_line("zelmor: " + run.end_reason);
  }
  return outcome;
}

// The end as a run without a screen says it: its notices, then the report
// line and the reason, on standard error.
RunOutcome lines_outcome(RunState& run, const RunEnding& ending, int status,
                         const std::string& unexpected) {
  if (run.container) run.err.say_notices(run.container->notices());
  if (ending.report) run.err.say("zelmor: " + *ending.report);
  if (!run.end_reason.empty() && status != kStatusDone) run.err.say_shown(run.end_reason);
  if (!unexpected.empty()) run.err.say_shown(unexpected);
  RunOutcome outcome;
  outcome.status = status;
  return outcome;
}

RunOutcome run_mode(const ProgramInputs& inputs, RunState& run) {
  const CommandRow& row = *inputs.request.row;
  run.request = inputs.request;
  const uint8_t start_attribute = run.console ? run.console->TextAttr() : 0;
  std::string unexpected;
  try {
    if (row.library != LibraryUse::kNone) {
      housekeeping(run, inputs);
      // Said first: what is read through a journal is not the library on disk.
      if (!run.console) run.err.say_notices(run.container->notices());
    }
    row.run(run);
  } catch (const RunEnded& ended) {
    if (ended.code) run.pending = static_cast<ExitCode>(*ended.code);
    run.end_reason = ended.reason;
  } catch (const std::bad_alloc&) {
    unexpected = "out of memory";
  } catch (const std::exception& e) {
    unexpected = e.what();
  }
  exit_procedure(run, start_attribute);
  const RunEnding ending = run_ending(row, run.pending);
  const int status = status_of(run, ending, !unexpected.empty());
  return run.console ? screen_outcome(run, ending, status, unexpected)
                     : lines_outcome(run, ending, status, unexpected);
}

}  // namespace

RunOutcome run_program(const ProgramInputs& inputs, Terminal& terminal) {
  Console console(terminal);
  RunState run(&console);
  return run_mode(inputs, run);
}

RunOutcome run_without_screen(const ProgramInputs& inputs, std::FILE* out, std::FILE* err) {
  RunState run(nullptr, out, err);
  return run_mode(inputs, run);
}

}  // namespace zelmor

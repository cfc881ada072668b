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

namespace zelmor {
namespace {

// Closes the container, shows the cursor and gives the screen back in the
// attribute the run started with.
void myexit(RunState& run, uint8_t savetextattr) {
  if (run.container && run.container->file().is_open()) run.container->file().Close();
  run.console.cursor(true);
  run.console.SetTextAttr(savetextattr);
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
  const uint8_t savetextattr = console.TextAttr();
  bool unexpected = false;
  std::string unexpected_line;
  std::string reason;
  try {
    housekeeping(run, inputs);
    dispatch(run);
  } catch (const RunEnded& ended) {
    if (ended.code) run.pending = static_cast<ExitCode>(*ended.code);
    reason = ended.reason;
  } catch (const std::bad_alloc&) {
    unexpected_line = stderr_line("out of memory");
    unexpected = true;
  } catch (const std::exception& e) {
    unexpected_line = stderr_line(e.what());
    unexpected = true;
  }
  myexit(run, savetextattr);

  RunOutcome outcome;
  outcome.err_msg = code_value(run.pending);
  outcome.report = exit_report(run.pending);
  if (run.container) {
    for (const std::string& line : run.container->notices().take()) {
      outcome.notices += shown_text(line, ShownCharset::kUtf8) + "\n";
    }
  }
  outcome.notices += unexpected_line;
  outcome.status = exit_status(run.pending);
  outcome.guide = run.guide;
  if (run.entry_missing && outcome.status == 0) outcome.status = 1;
  if (!reason.empty() && outcome.status != 0) outcome.reason_line = stderr_line(reason);
  if (unexpected && outcome.status == 0) outcome.status = 1;
  // Told to stop, the run says so as a shell would for a process the signal
  // ended; the report still names the code it stopped with.
  if (const int sig = signals::stop_signal()) outcome.status = 128 + sig;
  return outcome;
}

}  // namespace zelmor

// Failures anywhere below end the run by throwing RunEnded after setting the
// pending code; this is the one place that catches it. Faults the program
// does not detect itself (memory exhausted, an unexpected exception) still
// pass through the exit procedure and its report.
#include "shell/run.h"

#include <cstdio>
#include <exception>
#include <new>

#include "platform/console.h"
#include "platform/run_end.h"
#include "shell/exit_report.h"
#include "store/run_context.h"

namespace zelmor {
namespace {

// Closes the container, shows the cursor and gives the screen back in the
// attribute the run started with.
void myexit(RunContext& ctx, uint8_t savetextattr) {
  ctx.Iocode = ctx.thisfile.is_open() ? ctx.thisfile.Close() : 0;
  ctx.console.cursor(true);
  ctx.console.SetTextAttr(savetextattr);
  ctx.console.Window(1, 1, 80, 25);
  ctx.console.ClrScr();
}

}  // namespace

RunOutcome run_program(const ProgramInputs& inputs, Terminal& terminal) {
  Console console(terminal);
  RunContext ctx(console);
  const uint8_t savetextattr = console.TextAttr();
  bool unexpected = false;
  try {
    housekeeping(ctx, inputs);
    dispatch(ctx);
  } catch (const RunEnded& ended) {
    if (ended.code) ctx.err_msg = *ended.code;
  } catch (const std::bad_alloc&) {
    std::fputs("zelmor: out of memory\n", stderr);
    unexpected = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmor: %s\n", e.what());
    unexpected = true;
  }
  myexit(ctx, savetextattr);

  RunOutcome outcome;
  outcome.err_msg = ctx.err_msg;
  outcome.report = exit_report(ctx.err_msg);
  outcome.status = exit_status(ctx.err_msg);
  if (unexpected && outcome.status == 0) outcome.status = 1;
  return outcome;
}

}  // namespace zelmor

// The catalogue screen's run: the export prompt in export mode, then the
// loop of building the page, running the selector and carrying out its
// command, until a command ends the run. Nothing here returns.
#include "catalogue/showit.h"

#include "catalogue/catalogue_dispatch.h"
#include "catalogue/catalogue_page.h"
#include "catalogue/catalogue_state.h"
#include "catalogue/menu_selector.h"
#include "platform/keys.h"
#include "transfer/export.h"

namespace zelmor {
namespace {

constexpr int16_t kNoFilesFound = 3;

// An extended key never means yes, whatever its scan code.
void export_prompt(RunContext& ctx) {
  Console& console = ctx.console;
  console.TextColor(White);
  console.TextBackground(Black);
  console.ClrScr();
  console.GotoXY(30, 12);
  console.WriteLn("Export All Files?");
  console.GotoXY(30, 13);
  console.WriteLn("   <Y>es  <N>o   ");
  ctx.ch = console.ReadKey();
  if (ctx.ch == keys::kExtended) {
    ctx.ch = console.ReadKey();
    return;
  }
  if (ctx.ch != 'Y' && ctx.ch != 'y') return;
  exportit(ctx, 1, ctx.no_files);
  console.WriteLn("Press any key...");
  wait_for_key(ctx);
  end_the_run();
}

}  // namespace

void showit(RunContext& ctx) {
  CatalogueState state;
  state.export_mode = ctx.param == "export";
  if (ctx.no_files == 0) ctx.err_msg = kNoFilesFound;
  state.top = 1;
  state.change_in_colors = false;
  state.progfunc = 1;
  if (state.export_mode) export_prompt(ctx);
  for (;;) {
    build_page(ctx, state);
    draw_page(ctx, state);
    helpmenubar(ctx, White, 30, 14, state.nofunc, state.functlist, state.progfunc, state.requests);
    dispatch_command(ctx, state);
  }
}

}  // namespace zelmor

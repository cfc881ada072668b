// The catalogue screen's run: the export prompt in export mode, then the
// loop of building the page, running the selector and carrying out its
// command, until a command leaves.
#include "catalogue/show_catalogue.h"

#include "catalogue/catalogue_dispatch.h"
#include "catalogue/catalogue_layout.h"
#include "catalogue/catalogue_page.h"
#include "catalogue/catalogue_state.h"
#include "catalogue/menu_selector.h"
#include "platform/console/keys.h"
#include "platform/console/palette.h"
#include "transfer/export.h"
#include "viewer/line_prompt.h"

namespace zelmor {
namespace {

namespace layout = catalogue_layout;

// An extended key never means yes, whatever its scan code (nor does the
// end of input, which reads as Escape). export --all asks nothing: its lines
// start at the top of the cleared screen. True when every entry was
// exported: the catalogue is then left.
bool export_prompt(Console& console, Container& container, const CatalogueRequest& request) {
  use_role(console, Role::kExportCatalogue);
  console.ClrScr();
  if (!request.export_all) {
    console.GotoXY(layout::kExportQuestionColumn, layout::kExportQuestionRow);
    console.WriteLn("Export All Files?");
    console.GotoXY(layout::kExportQuestionColumn, layout::kExportAnswersRow);
    console.WriteLn("   <Y>es  <N>o   ");
    const keys::KeyPress answer = console.ReadKeyEvent();
    if (answer.ch != 'Y' && answer.ch != 'y') return false;
  }
  export_entries(console, container, 1, container.count(), request.export_options);
  if (request.closing == ClosingPause::kKeyPrompt) {
    console.WriteLn("Press any key...");
    console.ReadKeyEvent();
  }
  return true;
}

}  // namespace

CatalogueLeave show_catalogue(Console& console, Container& container, CopyBuffer& buffer,
                              const CatalogueRequest& request) {
  CatalogueState state;
  state.export_mode = request.export_mode;
  state.export_options = request.export_options;
  state.descriptions_editable = request.descriptions_editable;
  state.library_name = request.library_name;
  if (state.export_mode && export_prompt(console, container, request)) {
    return {};
  }
  for (;;) {
    build_page(container, state);
    draw_page(console, container, state);
    if (container.count() == 0) {
      console.ReadKeyEvent();  // the notice's "press any key"
      return {};
    }
    if (!state.notice.empty()) draw_row25(console, state.notice);
    state.notice.clear();
    const Menu menu{state.lines_on_page, state.page_names, state.descriptions_editable};
    if (auto left = dispatch_command(console, container, buffer, state,
                                     run_menu_selector(console, menu, state.highlighted_line))) {
      return *left;
    }
  }
}

}  // namespace zelmor

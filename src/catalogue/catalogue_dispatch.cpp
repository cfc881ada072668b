// Record writes go through write_record_if_unchanged: the container may have
// been changed by another run since this one read it, and writing a stale
// record then would misplace every entry.
#include "catalogue/catalogue_dispatch.h"

#include "catalogue/actual_display.h"
#include "catalogue/description_editor.h"
#include "catalogue/sorting.h"
#include "store/record_io.h"
#include "transfer/export.h"

namespace zelmor {
namespace {

bool is_sort(int16_t nofunc) {
  return nofunc == kSortByDate || nofunc == kSortByName || nofunc == kSortBySize;
}

void edit_description(RunContext& ctx, CatalogueState& state) {
  const int k = state.selected();
  ctx.console.GotoXY(kDescriptionColumn, state.progfunc + kFirstFileRow - 1);
  ctx.file_record.description[k].assign(
      fast_string(ctx.console, ctx.file_record.description[k].str(), kDescriptionLength));
  // Also after a cancelled edit: Escape then writes the unchanged record.
  state.change_in_colors = true;
}

[[noreturn]] void leave(RunContext& ctx, const CatalogueState& state) {
  if (state.change_in_colors) write_record_if_unchanged(ctx);
  end_the_run();
}

void page_up(CatalogueState& state) {
  state.top = static_cast<int16_t>(state.top - kLinesPerPage);
  if (state.top < 0) {
    state.top = 1;  // already on the first page: same page, same line
  } else {
    state.progfunc = 1;
  }
}

void page_down(RunContext& ctx, CatalogueState& state) {
  state.top = static_cast<int16_t>(state.top + kLinesPerPage);
  if (state.top > ctx.no_files) {
    state.top = static_cast<int16_t>(state.top - kLinesPerPage);  // already on the last page
  } else {
    state.progfunc = 1;
  }
}

void export_selected(RunContext& ctx, const CatalogueState& state) {
  const auto k = static_cast<int16_t>(state.selected());
  ctx.console.GotoXY(20, 25);
  exportit(ctx, k, k);
  ctx.console.WriteLn("Press any key...");
  wait_for_key(ctx);
}

}  // namespace

void sort_catalogue(RunContext& ctx, int16_t key) {
  sort_entries(ctx.file_record, ctx.no_files, key);
  write_record_if_unchanged(ctx);
}

void dispatch_command(RunContext& ctx, CatalogueState& state) {
  if (is_sort(state.nofunc)) {
    state.progfunc = 1;
    state.top = 1;
    sort_catalogue(ctx, state.nofunc);
  } else if (state.nofunc == kEditDescription) {
    edit_description(ctx, state);
  } else if (state.progfunc == 0) {
    leave(ctx, state);
  } else if (state.requests.page_up_request) {
    page_up(state);
  } else if (state.requests.page_down_request) {
    page_down(ctx, state);
  } else if (state.export_mode) {
    export_selected(ctx, state);
  } else {
    actual_display(ctx, state.selected(), state.change_in_colors);
  }
}

}  // namespace zelmor

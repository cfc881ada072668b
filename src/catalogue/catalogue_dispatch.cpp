// Record writes go through Container::write_changes_or_end_run: the container may have
// been changed by another run since this one read it, and writing a stale
// record then would misplace every entry, so this run's changes are merged
// into the current record instead. A container this run cannot write keeps
// the changes on screen only, and leaving says that they were not saved.
#include "catalogue/catalogue_dispatch.h"

#include <utility>

#include "catalogue/catalogue_search.h"
#include "catalogue/description_editor.h"
#include "catalogue/entry_tending.h"
#include "catalogue/sorting.h"
#include "catalogue/view_entry.h"
#include "platform/console/palette.h"
#include "store/exit_code.h"
#include "store/record_edit.h"
#include "transfer/export.h"

namespace zelmor {
namespace {

namespace layout = catalogue_layout;

int16_t sort_key(MenuAction sort) {
  switch (sort) {
    case MenuAction::kSortByName:
      return kSortByName;
    case MenuAction::kSortByDate:
      return kSortByDate;
    case MenuAction::kSortBySize:
      return kSortBySize;
    default:
      return 0;
  }
}

void edit_description(Console& console, Container& container, CatalogueState& state) {
  const int k = state.selected();
  console.GotoXY(layout::kDescriptionColumn, layout::entry_row(state.highlighted_line));
  container.set_description(
      k, edit_in_place(console, container.entry(k).description.str(), kDescriptionLength));
  // Also after a cancelled edit: Escape then writes the unchanged record.
  state.record_changed = true;
}

// What leaving writes first: whatever the session changed. A container this
// run cannot write says so as the code to end with.
CatalogueLeave leave(Container& container, const CatalogueState& state) {
  if (state.record_changed) container.write_changes_or_end_run();
  if (!container.writable() && container.changed()) {
    return {container.refusal_code(ExitCode::kReadOnlyUnsaved), container.read_only_reason()};
  }
  return {};
}

void page_up(CatalogueState& state) {
  state.top = static_cast<int16_t>(state.top - layout::kLinesPerPage);
  if (state.top < 0) {
    state.top = 1;  // already on the first page: same page, same line
  } else {
    state.highlighted_line = 1;
  }
}

void page_down(const Container& container, CatalogueState& state) {
  state.top = static_cast<int16_t>(state.top + layout::kLinesPerPage);
  if (state.top > container.count()) {
    // already on the last page
    state.top = static_cast<int16_t>(state.top - layout::kLinesPerPage);
  } else {
    state.highlighted_line = 1;
  }
}

void last_entry(const Container& container, CatalogueState& state) {
  if (container.count() < 1) return;
  state.select(container.count());
}

// The lines are written in the colours the selector left (blue behind
// them once the bar has moved); the row they start on and the rows their
// line ends scroll in keep the page's own ground.
void export_selected(Console& console, Container& container, const CatalogueState& state) {
  const auto k = static_cast<int16_t>(state.selected());
  const uint8_t lines = console.TextAttr();
  use_role(console, Role::kExportCatalogue);
  const uint8_t ground = console.TextAttr();
  // The keys line is not part of the export's row: it is cleared first, so
  // the lines read as they would on a row 25 that never held it.
  console.GotoXY(1, layout::kExportRow);
  console.ClrEol();
  console.SetTextAttr(lines);
  console.SetScrollGround(ground);
  console.GotoXY(layout::kExportColumn, layout::kExportRow);
  export_entries(console, container, k, k, state.export_options);
  console.WriteLn("Press any key...");
  console.SetScrollGround(std::nullopt);
  console.ReadKeyEvent();
}

}  // namespace

void sort_catalogue(Container& container, MenuAction sort, bool descending) {
  const EntryOrder order = entry_order(sort_key(sort), descending);
  container.sort_entries(order);
  container.write_changes_or_end_run(sorting_by(order));
}

std::optional<CatalogueLeave> dispatch_command(Console& console, Container& container,
                                               CopyBuffer& buffer, CatalogueState& state,
                                               MenuCommand command) {
  state.highlighted_line = command.line;
  const MenuAction sorted_before = std::exchange(state.last_sort, MenuAction::kChoose);
  // What the search found is for the command right after it: a sort, a
  // view or a move of the highlight (a key read before this one) forgets it.
  const int found_before = std::exchange(state.found_entry, 0);
  const int found_entry = command.first_key ? found_before : 0;
  switch (command.action) {
    case MenuAction::kSortByName:
    case MenuAction::kSortByDate:
    case MenuAction::kSortBySize:
      state.highlighted_line = 1;
      state.top = 1;
      // The same sort key again, with no key between, turns the order round.
      state.sort_descending =
          command.first_key && sorted_before == command.action && !state.sort_descending;
      state.last_sort = command.action;
      state.session_sort_key = sort_key(command.action);
      sort_catalogue(container, command.action, state.sort_descending);
      break;
    case MenuAction::kRemove:
      remove_selected(console, container, state);
      // The last entry gone: nothing is left to show.
      if (container.count() == 0) return leave(container, state);
      break;
    case MenuAction::kRename:
      rename_selected(console, container, state);
      break;
    case MenuAction::kEditDescription:
      edit_description(console, container, state);
      break;
    case MenuAction::kLeave:
      return leave(container, state);
    case MenuAction::kPageUp:
      page_up(state);
      break;
    case MenuAction::kPageDown:
      page_down(container, state);
      break;
    case MenuAction::kChoose:
      if (state.export_mode) {
        export_selected(console, container, state);
      } else {
        view_entry(console, container, buffer, state.selected(), state.record_changed,
                   reader_search_for(state, found_entry));
      }
      break;
    case MenuAction::kSearch:
      search_catalogue(console, container, buffer, state);
      break;
    case MenuAction::kFirstEntry:
      state.top = 1;
      state.highlighted_line = 1;
      break;
    case MenuAction::kLastEntry:
      last_entry(container, state);
      break;
    case MenuAction::kDown:
    case MenuAction::kUp:
    case MenuAction::kHelp:
      break;  // the selector acts on these itself
  }
  return std::nullopt;
}

}  // namespace zelmor

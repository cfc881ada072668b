// Record writes go through Container::write_changes_or_end_run: the container may have
// been changed by another run since this one read it, and writing a stale
// record then would misplace every entry, so this run's changes are merged
// into the current record instead. A container this run cannot write keeps
// the changes on screen only, and leaving says that they were not saved.
#include "catalogue/catalogue_dispatch.h"

#include <utility>

#include "catalogue/actual_display.h"
#include "catalogue/catalogue_search.h"
#include "catalogue/description_editor.h"
#include "catalogue/entry_tending.h"
#include "catalogue/sorting.h"
#include "store/exit_code.h"
#include "store/lock_wait_at_console.h"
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
  ShortString<kDescriptionLength>& description = container.file_record[k].description;
  console.GotoXY(layout::kDescriptionColumn, layout::entry_row(state.highlighted_line));
  description.assign(edit_in_place(console, description.str(), kDescriptionLength));
  // Also after a cancelled edit: Escape then writes the unchanged record.
  state.record_changed = true;
}

// What leaving writes first: whatever the session changed. A container this
// run cannot write says so as the code to end with.
CatalogueLeave leave(Console& console, Container& container, const CatalogueState& state) {
  if (state.record_changed) container.write_changes_or_end_run(LockWaitAtConsole(console).policy());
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
  if (state.top > container.file_count) {
    // already on the last page
    state.top = static_cast<int16_t>(state.top - layout::kLinesPerPage);
  } else {
    state.highlighted_line = 1;
  }
}

void last_entry(const Container& container, CatalogueState& state) {
  if (container.file_count < 1) return;
  state.select(container.file_count);
}

void export_selected(Console& console, Container& container, const CatalogueState& state) {
  const auto k = static_cast<int16_t>(state.selected());
  // The keys line is not part of the export's row: it is cleared first, so
  // the lines read as they would on a row 25 that never held it.
  console.GotoXY(1, layout::kExportRow);
  console.ClrEol();
  console.GotoXY(layout::kExportColumn, layout::kExportRow);
  export_entries(console, container, k, k, state.export_options);
  console.WriteLn("Press any key...");
  console.ReadKeyEvent();
}

}  // namespace

void sort_catalogue(Container& container, MenuAction sort, const LockWait& wait, bool descending) {
  const int16_t key = sort_key(sort);
  sort_entries(container.file_record, container.file_count, key, descending);
  container.write_changes_or_end_run(wait,
                                     [key, descending](file_record_type& record, int16_t count) {
                                       sort_entries(record, count, key, descending);
                                     });
}

std::optional<CatalogueLeave> dispatch_command(Console& console, Container& container,
                                               CopyBuffer& buffer, CatalogueState& state,
                                               MenuCommand command) {
  state.highlighted_line = command.line;
  const MenuAction sorted_before = std::exchange(state.last_sort, MenuAction::kChoose);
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
      sort_catalogue(container, command.action, LockWaitAtConsole(console).policy(),
                     state.sort_descending);
      break;
    case MenuAction::kRemove:
      remove_selected(console, container, state, LockWaitAtConsole(console).policy());
      // The last entry gone: nothing is left to show.
      if (container.file_count == 0) return leave(console, container, state);
      break;
    case MenuAction::kRename:
      rename_selected(console, container, state, LockWaitAtConsole(console).policy());
      break;
    case MenuAction::kEditDescription:
      edit_description(console, container, state);
      break;
    case MenuAction::kLeave:
      return leave(console, container, state);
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
        actual_display(console, container, buffer, state.selected(), state.record_changed,
                       reader_search_for(state));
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

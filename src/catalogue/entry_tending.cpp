// The entry is taken out of (or renamed in) the record in memory first, so
// the page shows it at once; the write then carries the same change, found
// by the entry's name, size and time, onto whatever record is current.
#include "catalogue/entry_tending.h"

#include <optional>
#include <string>
#include <utility>

#include "store/record_edit.h"
#include "transfer/entry_names.h"
#include "transfer/tending.h"
#include "viewer/line_prompt.h"

namespace zelmor {
namespace {

bool name_key(uint8_t ch) {
  return ch > 32 && ch < 127;
}

// Keeps the highlight on an entry that still exists.
void keep_highlight_in_range(const Container& container, CatalogueState& state) {
  if (container.count() == 0) return;
  if (state.selected() <= container.count()) return;
  state.select(container.count());
}

}  // namespace

void remove_selected(Console& console, Container& container, CatalogueState& state) {
  const int k = state.selected();
  const std::string name = shown_name(container.entry(k).name.str());
  draw_row25(console, "Remove " + name + " from the library? (y/n)");
  const keys::KeyPress answer = console.ReadKeyEvent();
  if (answer.is_extended() || (answer.ch != 'y' && answer.ch != 'Y')) return;

  const EntryRef ref = entry_ref(container.entries(), k);
  container.remove_entry(k);
  container.write_changes_or_end_run(removal_of(ref));
  if (!container.changed() && !state.compaction_suggested) {
    // Said once the terminal is given back, and once a session.
    Notices said;
    suggest_compaction(container, said);
    for (std::string& line : said.take()) {
      container.notices().add(std::move(line));
      state.compaction_suggested = true;
    }
  }
  keep_highlight_in_range(container, state);
}

void rename_selected(Console& console, Container& container, CatalogueState& state) {
  const int k = state.selected();
  const std::string stored = shown_name(container.entry(k).name.str());
  const std::optional<std::string> typed = read_prompt(console, "New name: ", stored, name_key);
  if (!typed || *typed == stored) return;
  const NewName name = check_new_name(container.entries(), k, *typed);
  if (!name.accepted()) {
    state.notice = name.refusal;
    return;
  }
  const EntryRef ref = entry_ref(container.entries(), k);
  container.rename_entry(k, name.padded);
  container.write_changes_or_end_run(renaming_of(ref, name.padded));
}

}  // namespace zelmor

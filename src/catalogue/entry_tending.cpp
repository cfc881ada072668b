// The entry is taken out of (or renamed in) the record in memory first, so
// the page shows it at once; the write then carries the same change, found
// by the entry's name, size and time, onto whatever record is current.
#include "catalogue/entry_tending.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/console/cp437.h"
#include "store/record_edit.h"
#include "transfer/entry_names.h"
#include "transfer/long_name.h"
#include "transfer/tending.h"
#include "viewer/line_prompt.h"

namespace zelmor {
namespace {

// A real name may hold any character the prompt can type.
bool name_key(uint8_t ch) {
  return printable_key(ch) && ch != '/';
}

// The prompt types code page 437: the real name stands in it when every
// character has a printable byte there, else the stored name does.
std::string prompt_text(const Entry& entry) {
  const std::string real = longname::known_name(entry);
  std::string text;
  std::string_view rest = real;
  while (!rest.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(rest);
    const std::optional<uint8_t> byte =
        next.status == cp437::Utf8Char::Status::kOk ? cp437::from_unicode(next.ch) : std::nullopt;
    if (!byte || !name_key(*byte)) return shown_name(entry.name.str());
    text += static_cast<char>(*byte);
    rest.remove_prefix(next.length);
  }
  return text.empty() ? shown_name(entry.name.str()) : text;
}

// Row 25 shows code page 437: a refusal quoting the name typed, back in it.
std::string as_cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(utf8);
    const bool ok = next.status == cp437::Utf8Char::Status::kOk;
    out += static_cast<char>(ok ? cp437::from_unicode_or_question(next.ch) : '?');
    utf8.remove_prefix(ok ? next.length : 1);
  }
  return out;
}

std::string as_utf8(std::string_view cp437_text) {
  std::string out;
  for (const char c : cp437_text)
    cp437::append_utf8(out, cp437::to_unicode(static_cast<uint8_t>(c)));
  return out;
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
  const std::string shown = prompt_text(container.entry(k));
  const std::optional<std::string> typed = read_prompt(console, "New name: ", shown, name_key);
  if (!typed || *typed == shown) return;
  const NewName name = check_new_name(container.entries(), k, as_utf8(*typed));
  if (!name.accepted()) {
    state.notice = as_cp437(name.refusal);
    return;
  }
  if (names_as_now(container.entry(k), name)) return;
  const EntryRef ref = entry_ref(container.entries(), k);
  give_new_name(container, k, name);
  container.write_changes_or_end_run(renaming_of(ref, name.padded));
}

}  // namespace zelmor

// Entries are paired by their key and the occurrence of that key, counted
// from the first entry; a record of up to 100 entries makes plain scans cheap.
#include "store/record_merge.h"

namespace zelmor {
namespace {

bool same_key(const Entry& a, const Entry& b) {
  return a.name.str() == b.name.str() && a.size == b.size && a.time == b.time;
}

// Which occurrence of its key entry k is: 0 for the first.
int occurrence(const EntryList& entries, int k) {
  int n = 0;
  for (int x = 1; x < k; ++x) {
    if (same_key(entries[x], entries[k])) ++n;
  }
  return n;
}

// The entry holding occurrence n of `key`'s key; 0 when there is none.
int find(const EntryList& entries, const Entry& key, int n) {
  for (int x = 1; x <= entries.count(); ++x) {
    if (same_key(entries[x], key) && n-- == 0) return x;
  }
  return 0;
}

// The fields this run changed, each on its own: a colour this run set and a
// description another run wrote both stay.
void take_edits(EntryList& to, int k, const Entry& before, const Entry& mine) {
  Entry edited = to[k];
  ViewState& view = edited.view;
  if (mine.description != before.description) edited.description = mine.description;
  if (mine.view.text_colour != before.view.text_colour) view.text_colour = mine.view.text_colour;
  if (mine.view.background_colour != before.view.background_colour) {
    view.background_colour = mine.view.background_colour;
  }
  if (mine.view.marked_page != before.view.marked_page) view.marked_page = mine.view.marked_page;
  if (mine.reading != before.reading) edited.reading = mine.reading;
  if (mine.real_name != before.real_name) edited.real_name = mine.real_name;
  to.replace(k, edited);
}

}  // namespace

EntryList merge_changes(const EntryList& as_read, const EntryList& mine, const EntryList& current,
                        const Reorder& reorder) {
  EntryList merged = current;
  EntryList base = as_read;
  if (reorder) {
    reorder(merged);
    reorder(base);
  }
  for (int k = 1; k <= mine.count(); ++k) {
    const Entry& entry = mine[k];
    const int n = occurrence(mine, k);
    const int before = find(base, entry, n);
    const int now = find(merged, entry, n);
    if (before == 0 || now == 0) continue;  // not this run's entry, or gone
    take_edits(merged, now, base[before], entry);
  }
  return merged;
}

}  // namespace zelmor

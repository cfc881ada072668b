// Entries are paired by their key and the occurrence of that key, counted
// from the first entry; a record of up to 100 entries makes plain scans cheap.
#include "store/record_merge.h"

#include <vector>

namespace zelmor {
namespace {

bool same_key(const Entry& a, const Entry& b) {
  return a.name.str() == b.name.str() && a.size == b.size && a.time == b.time;
}

// Which occurrence of its key entry k is: 0 for the first.
int occurrence(RecordState state, int k) {
  int n = 0;
  for (int x = 1; x < k; ++x) {
    if (same_key(state.record[x], state.record[k])) ++n;
  }
  return n;
}

// The entry holding occurrence n of `key`'s key; 0 when there is none.
int find(RecordState state, const Entry& key, int n) {
  for (int x = 1; x <= state.count; ++x) {
    if (same_key(state.record[x], key) && n-- == 0) return x;
  }
  return 0;
}

// The fields this run changed, each on its own: a colour this run set and a
// description another run wrote both stay.
void take_edits(Entry& to, const Entry& before, const Entry& mine) {
  if (mine.description != before.description) to.description = mine.description;
  if (mine.fore != before.fore) to.fore = mine.fore;
  if (mine.bkg != before.bkg) to.bkg = mine.bkg;
  if (mine.marked_page != before.marked_page) to.marked_page = mine.marked_page;
}

}  // namespace

file_record_type merge_changes(RecordState as_read, RecordState mine, RecordState current,
                               const Reorder& reorder) {
  file_record_type merged = current.record;
  file_record_type base = as_read.record;
  if (reorder) {
    reorder(merged, current.count);
    reorder(base, as_read.count);
  }
  const RecordState target{merged, count_files(merged)};
  const RecordState before_edits{base, count_files(base)};
  for (int k = 1; k <= mine.count; ++k) {
    const Entry& entry = mine.record[k];
    const int n = occurrence(mine, k);
    const int before = find(before_edits, entry, n);
    const int now = find(target, entry, n);
    if (before == 0 || now == 0) continue;  // not this run's entry, or gone
    take_edits(merged[now], base[before], entry);
  }
  return merged;
}

}  // namespace zelmor

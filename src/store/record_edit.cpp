// Entries are found again by the same key the merge of catalogue edits uses,
// so a removal and another run's description edit meet on the same entry.
#include "store/record_edit.h"

namespace zelmor {
namespace {

bool matches(const Entry& entry, const EntryRef& ref) {
  return entry.name.str() == ref.name && entry.size == ref.size && entry.time == ref.time;
}

}  // namespace

EntryRef entry_ref(const EntryList& entries, int k) {
  const Entry& entry = entries[k];
  EntryRef ref{entry.name.str(), entry.size, entry.time, 0};
  for (int x = 1; x < k; ++x) {
    if (matches(entries[x], ref)) ++ref.occurrence;
  }
  return ref;
}

int find_entry_ref(const EntryList& entries, const EntryRef& ref) {
  int n = ref.occurrence;
  for (int x = 1; x <= entries.count(); ++x) {
    if (matches(entries[x], ref) && n-- == 0) return x;
  }
  return 0;
}

Reorder removal_of(const EntryRef& ref) {
  return [ref](EntryList& entries) { entries.remove(find_entry_ref(entries, ref)); };
}

Reorder renaming_of(const EntryRef& ref, const std::string& padded_name) {
  return [ref, padded_name](EntryList& entries) {
    entries.rename(find_entry_ref(entries, ref), padded_name);
  };
}

Reorder sorting_by(const EntryOrder& before) {
  return [before](EntryList& entries) { entries.sort(before); };
}

}  // namespace zelmor

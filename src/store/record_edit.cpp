// Entries are found again by the same key the merge of catalogue edits uses,
// so a removal and another run's description edit meet on the same entry.
#include "store/record_edit.h"

#include <algorithm>

namespace zelmor {
namespace {

bool matches(const Entry& entry, const EntryRef& ref) {
  return entry.name.str() == ref.name && entry.size == ref.size && entry.time == ref.time;
}

}  // namespace

EntryRef entry_ref(RecordState state, int k) {
  const Entry& entry = state.record[k];
  EntryRef ref{entry.name.str(), entry.size, entry.time, 0};
  // Stopping before k makes occurrence count the earlier twins only: with alike entries at 2, 5
  // and 7, a ref to 7 gets 2.
  for (int x = 1; x < k; ++x) {
    if (matches(state.record[x], ref)) ++ref.occurrence;
  }
  return ref;
}

int find_entry_ref(RecordState state, const EntryRef& ref) {
  int n = ref.occurrence;
  for (int x = 1; x <= state.count; ++x) {
    // The count drops only on a match, since && skips n-- otherwise: occurrence 1 with matches at
    // 2 and 5 passes 2 and returns 5.
    if (matches(state.record[x], ref) && n-- == 0) return x;
  }
  return 0;
}

void remove_entry(file_record_type& record, int16_t count, int k) {
  // A 0 from find_entry_ref ends here, so removing an entry that is gone changes nothing.
  if (k < 1 || k > count) return;
  for (int x = k; x < count; ++x) record[x] = record[x + 1];
  record[count] = blank_record()[count];
}

Reorder removal_of(const EntryRef& ref) {
  // ref is captured by copy, because the function may run after the caller's own ref is gone.
  return [ref](file_record_type& record, int16_t count) {
    remove_entry(record, count, find_entry_ref({record, count}, ref));
  };
}

Reorder renaming_of(const EntryRef& ref, const std::string& padded_name) {
  return [ref, padded_name](file_record_type& record, int16_t count) {
    if (const int k = find_entry_ref({record, count}, ref)) record[k].name.assign(padded_name);
  };
}

int64_t live_bytes(const file_record_type& record, int16_t count) {
  int64_t live = 0;
  // A negative size counts as 0, so one damaged entry cannot lower the sum of the others.
  for (int k = 1; k <= count; ++k) live += std::max<int32_t>(record[k].size, 0);
  return live;
}

int64_t free_bytes(const file_record_type& record, int16_t count, int64_t container_size,
                   int64_t image_size) {
  const int64_t texts = container_size - image_size - static_cast<int64_t>(kRecordSize);
  return std::max<int64_t>(texts - live_bytes(record, count), 0);
}

}  // namespace zelmor

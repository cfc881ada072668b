// Bringing one run's catalogue changes into a record another run has written
// since. An entry is known by its name, size and time (the n-th entry with
// the same three is the n-th again: every sort is stable, so entries alike
// never change their order). What this run changed is what differs between
// the record as it last read or wrote it and the record in its memory:
// descriptions, colours and marked pages, entry by entry and field by field.
// The current record keeps everything else; a changed entry that is no
// longer there is skipped. A change to the list itself (a sort, a removal,
// a renaming) is made again on the current record before the edits are
// carried over, so they find their entries where that change put them.
#pragma once

#include <cstdint>
#include <functional>

#include "store/record.h"

namespace zelmor {

// This run's change to the list of entries (a sort, a removal, a renaming),
// made again on entries 1..count of another record. Entries in use stay
// contiguous from 1.
using Reorder = std::function<void(file_record_type& record, int16_t count)>;

struct RecordState {
  const file_record_type& record;
  int16_t count;  // entries in use
};

// `current` changed by `reorder` when given, then with the edits from
// `as_read` (changed by `reorder` too) to `mine` applied.
file_record_type merge_changes(RecordState as_read, RecordState mine, RecordState current,
                               const Reorder& reorder = {});

}  // namespace zelmor

// Bringing one run's catalogue changes into a record another run has written
// since. An entry is known by its name, size and time (the n-th entry with
// the same three is the n-th again: every sort is stable, so entries alike
// never change their order). What this run changed is what differs between
// the record as it last read or wrote it and the record in its memory:
// descriptions, colours and marked pages, entry by entry and field by field.
// The current record keeps everything else; a changed entry that is no
// longer there is skipped.
#pragma once

#include <cstdint>
#include <functional>

#include "store/record.h"

namespace zelmor {

// Puts entries 1..count of `record` in a new order (a sort made by this run,
// made again on the current entries).
using Reorder = std::function<void(file_record_type& record, int16_t count)>;

struct RecordState {
  const file_record_type& record;
  int16_t count;  // entries in use
};

// `current` with the changes from `as_read` to `mine` applied, then put in
// order by `reorder` when given.
file_record_type merge_changes(RecordState as_read, RecordState mine, RecordState current,
                               const Reorder& reorder = {});

}  // namespace zelmor

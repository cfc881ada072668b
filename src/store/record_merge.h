// Bringing one run's catalogue changes into a record another run has written
// since. An entry is known by its name, size and time (the n-th entry with
// the same three is the n-th again: every sort is stable, so entries alike
// never change their order). What this run changed is what differs between
// the record as it last read or wrote it and the record in its memory:
// descriptions, colours, marked pages, reading states and real names, entry
// by entry and field by field.
// The current record keeps everything else; a changed entry that is no
// longer there is skipped. A change to the list itself (a sort, a removal,
// a renaming) is made again on the current record before the edits are
// carried over, so they find their entries where that change put them.
#pragma once

#include <functional>

#include "store/entry_list.h"

namespace zelmor {

// This run's change to the list of entries (a sort, a removal, a renaming),
// made again on another run's entries.
using Reorder = std::function<void(EntryList& entries)>;

// `current` changed by `reorder` when given, then with the edits from
// `as_read` (changed by `reorder` too) to `mine` applied.
EntryList merge_changes(const EntryList& as_read, const EntryList& mine, const EntryList& current,
                        const Reorder& reorder = {});

}  // namespace zelmor

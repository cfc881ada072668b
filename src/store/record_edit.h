// Changes to the list of entries itself, as opposed to an entry's fields:
// taking an entry out, and finding an entry again in a record another run
// may have reordered or changed. Stored bytes are never touched here: an
// entry keeps its distance from the container's end wherever it stands in
// the list.
//
// Invariant: entries 1..count stay contiguous; the slot freed at the end is
// blank (as in a blank record), so the next import does not inherit it.
#pragma once

#include <cstdint>
#include <string>

#include "store/record.h"
#include "store/record_merge.h"

namespace zelmor {

// An entry as another record can find it again: its name, size and time,
// and which occurrence of those three it is (0 for the first).
struct EntryRef {
  std::string name;
  int32_t size = 0;
  int32_t time = 0;
  int occurrence = 0;
};

EntryRef entry_ref(RecordState state, int k);
// The entry `ref` names in `state`; 0 when it is not there.
int find_entry_ref(RecordState state, const EntryRef& ref);

// Entries k+1..count move up one place; entry `count` becomes blank.
void remove_entry(file_record_type& record, int16_t count, int k);

// This run's removal of `ref`, made again on another record (for
// Container::write_changes_or_end_run): the entry is taken out where it now stands,
// and nothing happens when another run took it out already.
Reorder removal_of(const EntryRef& ref);
// This run's renaming of `ref` to `padded_name`, made again on another record.
Reorder renaming_of(const EntryRef& ref, const std::string& padded_name);

// Bytes behind the record that no entry in use holds: what a compaction
// gives back.
int64_t free_bytes(const file_record_type& record, int16_t count, int64_t container_size,
                   int64_t image_size);
// The bytes the entries in use hold.
int64_t live_bytes(const file_record_type& record, int16_t count);

}  // namespace zelmor

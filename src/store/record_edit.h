// Changes to the list of entries itself, made again on a record another run
// may have reordered or changed: an entry is found again by its name, size
// and time. Stored bytes are never touched here: an entry keeps its
// distance from the container's end wherever it stands in the list.
#pragma once

#include <cstdint>
#include <string>

#include "store/entry_list.h"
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

EntryRef entry_ref(const EntryList& entries, int k);
// The entry `ref` names in `entries`; 0 when it is not there.
int find_entry_ref(const EntryList& entries, const EntryRef& ref);

// This run's removal of `ref`, made again on another record (for
// Container::write_changes_or_end_run): the entry is taken out where it now
// stands, and nothing happens when another run took it out already.
Reorder removal_of(const EntryRef& ref);
// This run's renaming of `ref` to `padded_name`, made again on another record.
Reorder renaming_of(const EntryRef& ref, const std::string& padded_name);
// This run's sort, made again on another record.
Reorder sorting_by(const EntryOrder& before);

}  // namespace zelmor

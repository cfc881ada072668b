// Tending a library from the command line: removing and renaming entries.
// Each runs as an import does: under the writers' exclusive lock from the
// record read to the record write, journaled, so a run killed at any instant
// leaves the library as before or as after. Only the record changes; every
// entry keeps its bytes and its distance from the container's end.
#pragma once

#include <string>
#include <vector>

#include "store/container.h"
#include "store/notices.h"

namespace zelmor {

// Removes the entries named (as match_entry finds them, a number 1..n as
// the list stood before any of them went). Names one not found in
// `notices`; true when every one was found. Ends the run with
// kReadOnlyLibrary before touching anything when the library cannot be
// written.
[[nodiscard]] bool remove_entries_or_end_run(Container& container,
                                             const std::vector<std::string>& names,
                                             Notices& notices);

// Renames the entry `old_name` names (see entry_names.h for what the new
// name gives it); a refused new name is said in `notices` and changes
// nothing. True when renamed.
[[nodiscard]] bool rename_entry_or_end_run(Container& container, const std::string& old_name,
                                           const std::string& new_name, Notices& notices);

// Says on `notices` that a compaction would pay when the free space behind
// the record is larger than the texts in use.
void suggest_compaction(const Container& container, Notices& notices);

}  // namespace zelmor

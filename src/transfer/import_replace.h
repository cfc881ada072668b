// Which stored entry a file found by the import stands for: the entries of
// its stored name, or, for a file whose stored name is an alias of a longer
// one, the entries whose description is that long name (so RELEAS~1.TXT
// and RELEAS~2.TXT are told apart by what the files are really called).
// And what a replaced entry keeps: its place, colours, marked page and
// description, unless the description is the long name the import put
// there and the new file has another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/entry_list.h"

namespace zelmor {

enum class ImportMode {
  kAdd,      // every file found becomes a new entry
  kReplace,  // a file replaces the entry it stands for, where there is one
  kUpdate,   // the same, but only a file newer than the stored text
};

// Entries in use the file stands for, in record order.
std::vector<int> entries_standing_for(const EntryList& entries, const std::string& found_name,
                                      const std::string& host_name);

// Entry `old` given the new file's bytes (`stored` of them, just appended at
// the container's end) and time; its description as the rule above says.
Entry replacement(const Entry& old, int64_t stored, int32_t time, const std::string& found_name,
                  const std::string& host_name);

// A DOS packed time later than another (packed times order as unsigned numbers).
bool newer_than(int32_t time, int32_t stored_time);

}  // namespace zelmor

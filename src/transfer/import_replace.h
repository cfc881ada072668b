// What a replaced entry keeps: its place, its stored name, colours, marked
// page, encoding and description, unless the description is the one the
// import made from the old real name (the new file's real name then makes
// it again). Which entry a file stands for is entry_match.h's match_source.
#pragma once

#include <cstdint>
#include <string>

#include "store/entry_list.h"

namespace zelmor {

enum class ImportMode {
  kAdd,      // every file found becomes a new entry
  kReplace,  // a file replaces the entry it stands for, where there is one
  kUpdate,   // the same, but only a file newer than the stored text
};

// Entry `old` given the new file's bytes (`stored` of them, just appended at
// the container's end) and time; its description as the rule above says.
Entry replacement(const Entry& old, int64_t stored, int32_t time, const std::string& host_name);

// A DOS packed time later than another (packed times order as unsigned numbers).
bool newer_than(int32_t time, int32_t stored_time);

}  // namespace zelmor

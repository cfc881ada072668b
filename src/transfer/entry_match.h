// Which entry a name typed on the command line stands for (--cat, export
// NAME, --remove, --rename), and which entry a file to store stands for
// (--replace, --update). The levels, the first that finds any entry
// deciding:
//
//   1. the exact real name (byte for byte);
//   2. the exact stored name (trailing blanks ignored);
//   3. for a typed name only: a number as --list shows it;
//   4. either name ignoring case (ASCII in stored names, every script's
//      case in real names).
//
// A name that two entries answer to at the level that decides is
// ambiguous: it names no entry, and every candidate is listed, so no run
// ever picks one of two texts for the user. A text an earlier version
// stored has no real name; the long name its description gives back (see
// longname::restored_name) stands for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/entry_list.h"

namespace zelmor {

struct [[nodiscard]] EntryMatch {
  std::vector<int> entries;  // the entries the deciding level found, in record order
  // The entry named: 0 when none or more than one answer to the name.
  int k() const { return entries.size() == 1 ? entries.front() : 0; }
  bool ambiguous() const { return entries.size() > 1; }
};

// The entry `typed` names.
EntryMatch match_entry(const EntryList& entries, std::string_view typed);

// The entry a file found as `found_name` (its 8.3 name) whose host name is
// `host_name` stands for. A stored name found in the file's directory is an
// alias of that directory's: it stands for an entry only when the entry
// has no real name, or has this one.
EntryMatch match_source(const EntryList& entries, std::string_view found_name,
                        std::string_view host_name);

// The entries a name answers to, each with its number and names: "2
// entries answer to this name: 1 NOTES.TXT (notes.txt), 3 NOTES.TXT".
std::string candidates(const EntryList& entries, const EntryMatch& match);

// Why `typed` names no entry, after "zelmor: " on standard error:
// "NAME: no such entry", or every candidate with its number and names.
std::string unmatched_reason(const EntryList& entries, std::string_view typed,
                             const EntryMatch& match);

}  // namespace zelmor

// The names an entry may be given by a rename: exactly the names an import
// could have stored (a plain 8.3 DOS name, upper-cased as the DOS view
// gives it, none the import passes over), and none another entry bears, so
// --cat, export and the catalogue never have to choose between two entries
// renamed alike.
#pragma once

#include <string>
#include <string_view>

#include "store/entry_list.h"

namespace zelmor {

struct [[nodiscard]] NewName {
  std::string padded;   // as the record stores it; empty when refused
  std::string refusal;  // why it is refused, for row 25 or standard error
  bool accepted() const { return refusal.empty(); }
};

// The name `typed` would give entry k of `entries`.
NewName check_new_name(const EntryList& entries, int k, std::string_view typed);

// A stored name without its padding, for messages.
std::string shown_name(const std::string& stored);

}  // namespace zelmor

// The names an entry may be given by a rename. A plain 8.3 name is stored
// upper-cased, as the DOS view gives it, and kept as typed as the real
// name; any other name (at most 255 bytes, no "/") becomes the real name,
// and the entry is stored under a fresh alias of it, as the import would
// have stored such a file. Never a name the import passes over, and never
// another entry's name, so a rename makes no two entries answer to one name.
#pragma once

#include <string>
#include <string_view>

#include "store/container.h"
#include "store/entry_list.h"

namespace zelmor {

struct [[nodiscard]] NewName {
  std::string padded;     // the stored name, as the record stores it; empty when refused
  std::string real_name;  // the name as typed
  std::string refusal;    // why it is refused, for row 25 or standard error
  bool accepted() const { return refusal.empty(); }
};

// The names `typed` would give entry k of `entries`.
NewName check_new_name(const EntryList& entries, int k, std::string_view typed);

// True when `name` would change nothing of entry k.
bool names_as_now(const Entry& entry, const NewName& name);

// Entry k of `container` takes the names; a description the import made
// from the old real name is made again from the new one, as the import
// would have made it (a description the user typed stays).
void give_new_name(Container& container, int k, const NewName& name);

// A stored name without its padding, for messages.
std::string shown_name(const std::string& stored);

}  // namespace zelmor

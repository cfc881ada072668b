// Output names of the export. A stored name comes from a container that may
// have been received from anyone, so it decides nothing about where a file
// goes or what it is called beyond what the import itself could have
// stored: an upper-case 8.3 name of the current directory. Any other stored
// name (a lower-case "config", "id_rsa", "a b c", raw bytes) is written
// under the alias the import would have given it, so every entry is
// written and none replaces a file the import could never have named.
//
// Invariant: every name OutputNames hands out is an upper-case 8.3 name or,
// with --long-names, a real name that is a plain file name; no two entries
// are given one name, and an alias never equals a stored name.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/entry_list.h"

namespace zelmor {

// The stored name without its trailing spaces; spaces inside the name stay.
std::string trimmed_name(std::string_view stored);

// True for a name that can only mean a file of the current directory: not
// empty, no "/" or "\" separator, no drive colon, no leading dot (so neither
// "." nor ".." nor a hidden file), no control character and no wildcard.
bool is_plain_dos_name(std::string_view name);

// True for a host name (UTF-8) that is a plain file name and reads as what
// it is: valid UTF-8, no "/", no leading "-" (an option to any command it is
// given to) or "." (a hidden file, "." or ".."), no control character, no
// direction control and no zero-width character.
bool is_plain_file_name(std::string_view host_name);

// The name an entry is written under, and what is said of it.
struct OutputName {
  std::string name;
  // Said on standard error after the stored name ("no upper-case 8.3
  // name; written as CONFIG~1"); empty when nothing is.
  std::string notice;
  // Said on the entry's line when another entry took the name it would
  // have had ("another NOTES.TXT"); empty otherwise.
  std::string namesake;
};

// The names an export writes under, planned for every entry of the library
// at once, so that the name an entry is written under never depends on which
// others are written with it. Each entry wants, with --long-names, its real
// name when that is a plain file name, else its stored name when the import
// could have stored it; it takes that name unless an earlier entry took it,
// and otherwise a fresh alias BASE~N.EXT (N the smallest that no other
// entry's stored name and no planned name takes; 2 and up for the second
// of two entries of one name). So no entry is written over another.
class OutputNames {
 public:
  OutputNames(const EntryList& entries, bool long_names);

  // Entry k's, 1..count().
  const OutputName& of(int k) const { return names_.at(static_cast<size_t>(k - 1)); }

 private:
  void take_own_names(const EntryList& entries, bool long_names);
  void take_aliases(const EntryList& entries);

  std::vector<OutputName> names_;
  std::set<std::string> stored_;
  std::set<std::string> taken_;
};

}  // namespace zelmor

// Output names of the export. A stored name comes from a container that may
// have been received from anyone, so it decides nothing about where a file
// goes or what it is called beyond what the import itself could have
// stored: an upper-case 8.3 name of the current directory. Any other stored
// name (a lower-case "config", "id_rsa", "a b c", raw bytes) is written
// under the alias the import would have given it, so every entry is
// written and none replaces a file the import could never have named.
//
// Invariant: every name OutputNames hands out is an upper-case 8.3 name;
// within one run an alias is never handed out twice and never equals a
// stored name.
#pragma once

#include <set>
#include <string>
#include <string_view>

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

// The names one export run writes under.
class OutputNames {
 public:
  // The names of `entries` in use are the stored names no alias may take.
  explicit OutputNames(const EntryList& entries);

  // The stored name (trailing spaces ignored) when the import could have
  // stored it; else its alias BASE~N.EXT, N the smallest that no stored
  // name and no name this run has used takes.
  std::string for_stored(std::string_view stored_name);
  // Marks a name as used by this run (written, or kept on disk).
  void use(const std::string& name) { used_.insert(name); }
  bool used(const std::string& name) const { return used_.contains(name); }

 private:
  std::set<std::string> stored_;
  std::set<std::string> used_;
};

}  // namespace zelmor

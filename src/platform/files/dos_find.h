// Directory search over the DOS view of a host directory: every regular file
// whose name does not start with "." appears under an 8.3 name (an alias
// BASE~N.EXT where the host name is not a valid 8.3 name), matched with the
// DOS wildcard rules and yielded in sorted host-name order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor {

// The attribute bits FindFirst is asked for: plain files, and directories
// too.
constexpr uint8_t kArchiveAttribute = 0x20;
constexpr uint8_t kDirectoryAttribute = 0x10;

struct SearchRec {
  std::string Name;      // the 8.3 name found, upper case
  std::string HostName;  // the host's own spelling of the file Name stands for
  // Search state: the names found, one host name for each.
  std::vector<std::string> found;
  std::vector<std::string> found_hosts;
  size_t next = 0;
};

// Return the DosError: 0 when an entry was found, 18 (or 3 for a missing
// directory or a drive letter) otherwise. A last component without
// wildcards that is a host file's own spelling finds that file alone.
// `attribute` with kDirectoryAttribute also yields directories.
[[nodiscard]] int16_t FindFirst(const std::string& pattern, uint8_t attribute, SearchRec& search);
[[nodiscard]] int16_t FindNext(SearchRec& search);

// True when `request` (a trailing "/" or "\\" allowed) names a directory: a
// request the search would find nothing in, though the user meant its files.
bool names_directory(const std::string& request);

// DOS wildcard match of an 8.3 name against a pattern (fixed 8+3 fields).
bool dos_wildcard_match(const std::string& pattern, const std::string& name83);

}  // namespace zelmor

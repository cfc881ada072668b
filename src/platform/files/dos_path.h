// DOS paths on the host: "\" and "/" both separate components, a drive letter
// names nothing, and each component is found in its directory by its exact
// host spelling first, then by its DOS name (8.3 or alias), then by a
// case-insensitive match of the host name.
//
// Invariants: a name starting with "." has no DOS name and is found only by
// its exact host spelling (host paths such as ~/.local/bin/zelmor), never
// through the DOS view; an intermediate component that is missing is code 3,
// a missing last component is code 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor::dospath {

enum class Kind { kMissing, kFile, kDirectory, kOther };

struct DirEntry {
  std::string host;  // the host name
  std::string dos;   // its 8.3 name in the DOS view
  Kind kind;         // File also for a symlink to a regular file
};

// The DOS view of a host directory ("" is the current directory), in sorted
// host-name order: regular files and directories not starting with ".".
// Returns false when the directory cannot be read.
[[nodiscard]] bool read_view(const std::string& host_dir, std::vector<DirEntry>& view);

// Gives the entries of a view, in any order, their DOS names and sorts them.
void name_view(std::vector<DirEntry>& view);

bool has_drive_letter(const std::string& path);

struct Split {
  std::string directory;  // host path of the directory part ("" = current)
  std::string last;       // the last component as given (may be empty)
};

// Resolves everything before the last component. Code 3 when a directory
// part is missing or the path has a drive letter.
[[nodiscard]] int16_t split_and_resolve_directory(const std::string& dos_path, Split& split);

// Finds one component in a resolved host directory. Returns the entry found,
// kind Missing (and no host name) when there is none.
DirEntry find_component(const std::string& host_dir, const std::string& component);

// Joins a host directory ("" = current) and a host name.
std::string join(const std::string& host_dir, const std::string& name);

struct Resolved {
  int16_t code = 0;  // 0, or the I/O result of a path that names nothing usable
  std::string host;  // the host path: of the file found, or the one to create
  Kind kind = Kind::kMissing;
};

// Resolves a whole DOS file name. A missing last component yields its host
// path as spelt (for creation) with kind Missing and code 0; a name that can
// never be a file (empty, wildcards, control characters)
// yields code 2 (3 for a drive letter or missing directory).
Resolved resolve(const std::string& dos_path);

// A name of the current directory by its exact host spelling alone (a
// trailing dot dropped as resolve drops it): no case-blind match and no
// alias, so it never stands for a file of another name. Codes as resolve.
Resolved resolve_exact(const std::string& name);

}  // namespace zelmor::dospath

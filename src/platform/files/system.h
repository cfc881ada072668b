// The current directory and host paths in DOS form (a drive letter for each
// file system), host paths made absolute, and changing the current
// directory.
#pragma once

#include <string>

namespace zelmor {

// The current directory as DOS shows it: drive letter, ":", "\", path, with
// the drive letter standing for the file system (device) that holds it.
std::string current_directory_dos();
// A host path in the same DOS form (C: for the current directory's file
// system, another letter for any other one). Empty for an empty path.
std::string dos_form_of_path(const std::string& host_path);

// A relative host path put behind the current directory; an absolute one,
// or any path while the current directory cannot be found, as it is.
std::string absolute_host_path(const std::string& host_path);

// Makes `path` the current directory: 0, or the errno of the failure.
[[nodiscard]] int change_directory(const std::string& path);

}  // namespace zelmor

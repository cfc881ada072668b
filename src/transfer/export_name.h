// Output names of the export. A stored name comes from a container that may
// have been received from anyone, so it decides nothing about where a file
// goes: only a plain file name of the current directory is ever written.
#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// The stored name without its trailing spaces; spaces inside the name stay.
std::string trimmed_name(std::string_view stored);

// True for a name that can only mean a file of the current directory: not
// empty, no "/" or "\" separator, no drive colon, no leading dot (so neither
// "." nor ".." nor a hidden file), no control character and no wildcard.
bool is_plain_dos_name(std::string_view name);

}  // namespace zelmor

// The manual page zelmor(1) and the bash completion script, made at build
// time from the command table, the report table and the key tables, with
// the hand-written parts beside them here. Installed with the container.
#pragma once

#include <string>

namespace zelmor {

// The page in roff, for man(1).
std::string manual_page();

// A bash completion script: the options, and after the words that take an
// entry the names stored in the library being completed.
std::string bash_completion();

}  // namespace zelmor

// The notice a terminal smaller than the 80x25 screen shows instead of it,
// broken into lines that fit the terminal.
#pragma once

#include <string>
#include <vector>

namespace zelmor {

// Lines of at most `columns` characters (words longer than that are cut),
// at most `rows` of them.
std::vector<std::string> size_notice(int columns, int rows);

}  // namespace zelmor

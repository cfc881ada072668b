// The keys of the catalogue and the reader as the manual lists them: the
// help screens' own lines, built from the key tables, so the manual names
// every key a table binds, and names it as the screens do.
#pragma once

#include <vector>

#include "platform/console/key_help.h"

namespace zelmor {

std::vector<KeyHelpLine> catalogue_key_lines();
std::vector<KeyHelpLine> reader_key_lines();

}  // namespace zelmor

// The keys of the catalogue and the reader as the manual lists them: one
// line per action, its keys taken from the key tables in table order, so a
// key bound in a table is a key the manual names.
#pragma once

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace zelmor {

// "PgUp", "Space", "q", "Ctrl-C"; "?" for a key without a name.
std::string key_name(keys::KeyPress key);

struct KeyLine {
  std::string keys;  // "PgDn, Space, Down"
  std::string what;  // "next page"
};

std::vector<KeyLine> catalogue_key_lines();
std::vector<KeyLine> reader_key_lines();

}  // namespace zelmor

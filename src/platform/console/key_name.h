// The name a user knows a key by, as help screens and key lines print it:
// "Enter", "PgDn", "F1", "Ctrl-C", "Alt-X", "Space", or the character itself.
#pragma once

#include <string>

#include "platform/console/keys.h"

namespace zelmor::keys {

// Every key a key table can bind has a name; an extended key without one is
// named by its scan code ("key 0/NN"), never left blank.
std::string key_name(KeyPress key);

}  // namespace zelmor::keys

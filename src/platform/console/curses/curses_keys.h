// The library's key codes as PC keys, and the key sequences some terminals
// send without their terminfo entry naming them, taught to the library.
#pragma once

#include <optional>

#include "platform/console/keys.h"

namespace zelmor::curses_keys {

// Defines the known sequences the terminal's description leaves out; the
// library must be started.
void define_fallbacks();

// The PC key of a code the library reports with KEY_CODE_YES; none for a
// code that is no key of ours.
std::optional<keys::KeyEvent> key_of_code(int code);

}  // namespace zelmor::curses_keys

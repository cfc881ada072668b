// The terminal's modes (its settings as the system keeps them) as text, so
// that a run moving to its private copy can hand the copy the modes it
// found: the copy starts the full screen from them and gives them back at
// its end, while the terminal itself stays in the moving run's modes until
// the copy sets its own (keys typed meanwhile arrive raw, neither echoed
// nor translated).
#pragma once

#include <string>

namespace zelmor::curses_terminal_modes {

// The modes of the terminal open at `fd`, as text; empty when it has none.
std::string text_of(int fd);
// Sets the terminal open at `fd` to the modes `text` holds (text_of's form,
// checked); false, touching nothing, for any other text.
bool apply(int fd, const std::string& text);

}  // namespace zelmor::curses_terminal_modes

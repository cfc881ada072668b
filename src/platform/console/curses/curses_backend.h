// The full screen on a real terminal (ncurses), the door to this folder: the
// rest of the program sees only the Terminal interface, and only the files
// in this folder include the terminal library's header. The rooms:
//   curses_terminal   the terminal taken over and given back, present, cursor
//   curses_drawing    the virtual screen's cells drawn as the library's cells
//   curses_input      keys read through the library's own decoding
//   curses_keys       the library's key codes as PC keys; sequences it lacks
//   curses_palette    the palette chosen and the attributes of each style
//   curses_opening    the terminal type, its stand-ins, the terminal opened
#pragma once

#include <memory>

#include "platform/console/terminal.h"

namespace zelmor {

// Takes over the terminal on standard input and output; empty when the
// terminal cannot be driven as a full screen (unknown type, no cursor
// addressing), so the caller can fall back to the teletype.
std::unique_ptr<Terminal> make_curses_terminal();

// As make_curses_terminal, but when TERM names a type without a terminfo
// entry, the first of xterm-256color, xterm and vt100 that has one stands in;
// which one is said on standard error once the terminal is restored.
std::unique_ptr<Terminal> make_curses_terminal_with_stand_in();

}  // namespace zelmor

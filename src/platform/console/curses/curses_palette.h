// The terminal's colours as the library knows them: which palette the
// terminal can show (none when NO_COLOR is set), the colour pairs defined
// for it, and a cell style or a line piece as the library's bits.
#pragma once

#include <curses.h>

#include "platform/console/ascii_glyphs.h"
#include "platform/console/cell_style.h"

namespace zelmor::curses_palette {

// Starts the library's colours where the terminal has enough of them: the
// palette chosen.
Palette choose();
// Defines colour pair `pair` of `palette` (none of the monochrome one). A
// pair is defined when a cell first needs it: a screen uses a few of the
// palette's 128, and the library files every definition in a tree.
void define_pair(int pair, Palette palette);

attr_t attributes_of(const CellStyle& style);

// The library's drawing character of a line piece; 0 for none.
chtype line_piece(LinePiece piece);

}  // namespace zelmor::curses_palette

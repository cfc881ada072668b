// The terminal's colours as the library knows them: which palette the
// terminal can show (none when NO_COLOR is set), the colour pairs defined
// for it, and a cell style or a line piece as the library's bits.
#pragma once

#include <curses.h>

#include "platform/console/ascii_glyphs.h"
#include "platform/console/cell_style.h"

namespace zelmor::curses_palette {

// Starts the library's colours where the terminal has enough of them and
// defines the pairs of the palette chosen.
Palette choose_and_define();

attr_t attributes_of(const CellStyle& style);

// The library's drawing character of a line piece; 0 for none.
chtype line_piece(LinePiece piece);

}  // namespace zelmor::curses_palette

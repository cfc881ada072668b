// What one screen cell shows on a terminal, decided without the terminal
// library so that the full screen and the line output agree and can be
// tested. In a UTF-8 locale a cell shows its code point (or its code page 437
// glyph); elsewhere the ASCII stand-in of its code page 437 byte.
//
// Invariant: a row drawn cell by cell from the left takes exactly 80 terminal
// columns. A character the C library measures differently from the cell's
// span (or cannot print) shows as its code page 437 byte instead, and a wide
// character's right half is skipped only when its left half is drawn wide.
#pragma once

#include <string>

#include "platform/console/ascii_glyphs.h"
#include "platform/console/screen.h"

namespace zelmor {

struct ShownGlyph {
  enum class Kind { kCharacter, kPiece, kSkip };
  Kind kind = Kind::kCharacter;
  char32_t ch = ' ';                   // kCharacter; for kPiece its ASCII stand-in
  LinePiece piece = LinePiece::kNone;  // kPiece: a line-drawing piece
  int width = 1;                       // terminal columns taken: 1, or 2 for a wide character
  bool bold = false;                   // struck over as X backspace X
  bool underline = false;              // struck over as _ backspace X
};

// The glyph of `row[column]` (0-based). Needs the process's LC_CTYPE set to
// the locale `utf8` describes, for the C library's character widths.
ShownGlyph shown_glyph(const ScreenRow& row, int column, bool utf8);

// A row as a plain line: UTF-8 text in a UTF-8 locale, else ASCII; no
// colours, overstrike shown as the plain letter, trailing blanks dropped.
std::string row_as_text(const ScreenRow& row, bool utf8);

// True when the process's character type locale is UTF-8.
bool utf8_locale();

}  // namespace zelmor

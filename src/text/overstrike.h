// The overstrike rule, as formatted manual pages use it: byte 8 steps back
// over the glyph before it, and the character after it is written over that
// glyph. The second half of the model of a shown cell (shown_char.h is the
// first); the reader's layout and the search's cells (shown_cells.h) both
// go through this one rule, a character at a time.
//
// The struck-over forms, each shown once as its last letter:
//   C 8 C        bold C (any width; thrice or more is still one bold C)
//   _ 8 C        C underlined, C one cell wide
//   _ 8 W        W underlined, W two cells wide: the underscore's one cell
//                becomes the wide letter's two
//   W 8 8 W      bold W, W two cells wide (one byte 8 for each of its cells)
//   _ _ 8 8 W    W underlined over the two underscores' cells
// The glyphs struck over must follow each other straight (a mark or a
// character of no width may stand between them; a blank, a tab or a line
// break may not). A byte 8 that no form completes shows as the blank it
// always was, and the character after it is read again as if the byte 8
// had not waited. A struck cell shows only the last letter: marks on the
// glyphs struck over are dropped, and marks after the last letter are drawn
// on it.
//
// Where the cells stand is the caller's: the glyph shown last always ends
// where the text has got to (marks and characters of no width take no
// cell, and bytes 8 held none yet), and the one before it ends where the
// last begins.
//
// Invariants: at most two bytes 8 are held; a glyph is remembered only
// while the text goes straight on after it.
#pragma once

#include <cstdint>

#include "platform/console/screen.h"
#include "text/shown_char.h"

namespace zelmor {

class OverstrikeRule {
 public:
  // A glyph the rule may strike over. Code 0: none.
  struct Glyph {
    char32_t code = 0;
    uint8_t width = 0;
  };
  // A strike: the glyphs struck over (`cells` of them: the one shown last,
  // or the two underscores) show `code` in `style`, `width` cells wide from
  // where the first of them stands.
  struct Strike {
    uint8_t cells = 1;
    char32_t code = 0;
    uint8_t width = 1;
    Overstrike style = kBold;  // the screen's kBold or kUnderline
  };
  enum class AfterHeld {
    kStrike,    // the character completes a form: see Strike
    kHoldMore,  // it is a second byte 8 that may complete one; it is taken
    kRelease,   // the first byte 8 held shows as a blank, and the character
                // is read again (held() is one less)
  };

  // The text starts again (a new page).
  void reset() { *this = OverstrikeRule(); }

  // What the text showed last: a glyph, or anything that breaks the run of
  // glyphs (a blank, a released byte 8, a tab, a line break, 28-31). Marks
  // and characters of no width change nothing.
  void glyph_shown(char32_t code, uint8_t width) {
    before_ = last_.code;
    last_ = Glyph{code, width};
  }
  void run_broken() {
    last_ = Glyph{};
    before_ = 0;
  }

  // A byte 8 with none held: true when it is held, waiting for the
  // character after it; false when nothing stands before it to strike over
  // (it is a blank, and breaks the run).
  bool hold_backspace() {
    if (last_.code == 0) return false;
    held_ = 1;
    return true;
  }

  // The character after the byte(s) 8 held; fills `strike` for kStrike,
  // after which the letter struck is the glyph shown last.
  AfterHeld after_held(const ShownChar& next, Strike& strike);

  uint8_t held() const { return held_; }
  // The glyph shown last, which a mark after it is drawn on (code 0: none),
  // and the character of the one straight before it (only two underscores
  // there matter, one cell each).
  const Glyph& last() const { return last_; }
  char32_t before_last() const { return before_; }
  // Both at once, for a pass that steps over many glyphs and must leave the
  // rule as if it had shown each.
  void set_glyphs(char32_t before, const Glyph& last) {
    before_ = before;
    last_ = last;
  }

 private:
  bool two_underscores() const;

  char32_t before_ = 0;  // the glyph just before last_, when nothing stood between
  Glyph last_;
  uint8_t held_ = 0;
};

}  // namespace zelmor

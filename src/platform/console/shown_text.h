// Text from a library on its way to a terminal or a pipe: stored names,
// descriptions, lines of stored texts, and the stderr lines that quote them.
// A library may come from anyone, and a byte such as ESC would be obeyed by
// the terminal (set its title, clear the screen) rather than shown, so every
// such text passes through shown_text before it is printed, on pipes as on
// terminals (a pipe often ends at a terminal anyway).
//
// Invariants: the result is UTF-8 holding no C0 control (a TAB only when
// asked to keep it), no DEL and no C1 control; every other character of the
// text is kept. --cat is the one output that stays raw, as cat is.
#pragma once

#include <string>
#include <string_view>

namespace zelmor {

enum class ShownCharset {
  kCp437,  // stored names and descriptions: every byte a code page 437 glyph
  kUtf8,   // UTF-8; a byte that is no UTF-8 shows as its code page 437 glyph
  kGuess,  // UTF-8 when the whole text is valid UTF-8, else code page 437
};

enum class ShownTabs { kMapped, kKept };

// The text decoded, with its controls made visible: code page 437 controls
// as the glyphs the PC screen shows for them (0x1B as U+2190), decoded C0
// controls and DEL in caret notation (^[, ^?), C1 controls as M- and the
// caret notation of their low seven bits (U+009B as M-^[).
std::string shown_text(std::string_view bytes, ShownCharset charset,
                       ShownTabs tabs = ShownTabs::kMapped);

}  // namespace zelmor

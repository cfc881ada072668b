// Text from a library on its way to a terminal or a pipe: stored names,
// descriptions, lines of stored texts, and the stderr lines that quote them.
// A library may come from anyone, and a byte such as ESC would be obeyed by
// the terminal (set its title, clear the screen) rather than shown, so every
// such text passes through shown_text before it is printed, on pipes as on
// terminals (a pipe often ends at a terminal anyway). Invisible characters
// that reorder or hide text (a right-to-left override, a zero-width space)
// would make a name or a message read as something it is not, so they are
// spelled out too.
//
// Invariants: the result is UTF-8 holding no C0 control (a TAB only in a
// text line), no DEL, no C1 control and no character is_hiding_format
// names for its kind of text; every other character of the text is kept, so
// the result is one line of visible characters. --cat is the one output that
// stays raw, as cat is; --list=tsv keeps every byte as its own glyph.
#pragma once

#include <string>
#include <string_view>

namespace zelmor {

enum class ShownCharset {
  kCp437,  // stored names and descriptions: code page 437, controls in caret notation
  // Code page 437 with every byte its own screen glyph, controls included:
  // one character for each of the 256 bytes, so a script can map it back.
  kCp437Glyphs,
  kUtf8,   // UTF-8; a byte that is no UTF-8 shows as its code page 437 glyph
  kGuess,  // UTF-8 when the whole text is valid UTF-8, else code page 437
};

// What the text is, which decides what it may keep.
enum class ShownAs {
  kName,      // a name, a description or a message line: TAB as ^I, no invisible character
  kTextLine,  // a line of a stored text: TAB kept, and the joiners and marks words need
};

// True for the format characters that are spelled <U+XXXX> in text shown
// `as`: the direction embeddings, overrides and isolates (U+202A-202E,
// U+2066-2069), the zero-width space (U+200B) and the byte order mark
// (U+FEFF) everywhere; in names and messages also the zero-width
// non-joiner and joiner (U+200C, U+200D) and the direction marks (U+200E,
// U+200F), which a line of text may need.
bool is_hiding_format(char32_t ch, ShownAs as);

// The text decoded, with its controls made visible: C0 controls and DEL in
// caret notation (^[, ^?), C1 controls as M- and the caret notation of their
// low seven bits (U+009B as M-^[), hiding format characters as <U+XXXX>.
std::string shown_text(std::string_view bytes, ShownCharset charset, ShownAs as = ShownAs::kName);

}  // namespace zelmor

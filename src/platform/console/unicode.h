// What the reader and its search need to know of Unicode characters beyond
// their widths: which ones are marks drawn on the letter before them, and
// the form two texts are compared in (composed, case folded), so that a
// letter with a separate accent matches the precomposed letter and every
// script matches ignoring case. Backed by utf8proc; this is the one file
// that includes it.
#pragma once

#include <string>
#include <string_view>

namespace zelmor::unicode {

// A non-spacing or enclosing mark, drawn in the cell of the character
// before it. Variation selectors are not: they change how a terminal draws
// the character itself, and its width with it.
bool is_mark(char32_t code);

// The simple case fold of one code point (every script), or the code point
// itself when its fold is not a single code point.
char32_t fold(char32_t code);

// One character with the marks that follow it, as it compares: canonically
// composed (NFC) and fully case folded (ß as ss). Appends to `out`.
void append_compared_form(std::u32string_view cluster, std::u32string& out);

// Characters canonically composed (NFC): e + U+0301 becomes é.
std::u32string composed(std::u32string_view characters);

}  // namespace zelmor::unicode

// `zelmor --grep TEXT`: every line of every stored text that holds TEXT,
// case ignored as the reader's search ignores it, printed as
// NAME:LINE:text the way `grep -n` prints lines of several files. TEXT is
// taken as UTF-8 (as arguments arrive) and made ready for each text's own
// encoding. The caller has read the library through its one reader (the
// options' wait and notices are the shell's).
// A line is printed as the reader shows it (text/shown_cells.h: its
// encoding decoded, a struck-over form as its letter, marks on their
// letter), in UTF-8, its DOS line end dropped; what the reader shows as a
// blank or not at all (controls, and the bytes 8 that strike nothing over)
// is made visible as shown_text does it, as are the names: never raw, for a
// received library's bytes must not reach a terminal as controls. A line
// longer than kMostLineBytes (65536) bytes is printed as its first 65536
// bytes (a character they cut short at their end left out) followed by
// " [line cut: N bytes]", N being the line's whole length in bytes, its line
// feed not counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "store/library_reader.h"
#include "text/text_grep.h"

namespace zelmor {

// What the grep found: how many lines hold TEXT, and the first stored text
// that could not be read (the grep stops there).
struct [[nodiscard]] LibraryGrep {
  int64_t lines = 0;
  std::string unreadable;  // that text's name, as shown_text shows it; empty when none
  int16_t dos_error = 0;   // its DOS error; 0 when every text was read
};

// One matching line as it is printed after NAME:LINE:.
std::string shown_line(const GrepLine& line);

LibraryGrep grep_library(const LibraryReader& library, std::string_view text, std::FILE* out);

}  // namespace zelmor

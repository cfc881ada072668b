// `zelmor --grep TEXT`: every line of every stored text that holds TEXT,
// case ignored as the reader's search ignores it, printed as
// NAME:LINE:text the way `grep -n` prints lines of several files. TEXT is
// taken as UTF-8 (as arguments arrive) and made ready for each text's own
// encoding. The caller has read the library through its one reader (the
// options' wait and notices are the shell's).
// Names and lines are printed as shown_text shows them (a line's DOS line
// end dropped), never raw: a received library's bytes must not reach a
// terminal as controls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "store/library_reader.h"

namespace zelmor {

// What the grep found: how many lines hold TEXT, and the first stored text
// that could not be read (the grep stops there).
struct [[nodiscard]] LibraryGrep {
  int64_t lines = 0;
  std::string unreadable;  // that text's name, as shown_text shows it; empty when none
  int16_t dos_error = 0;   // its DOS error; 0 when every text was read
};

LibraryGrep grep_library(const LibraryReader& library, std::string_view text, std::FILE* out);

}  // namespace zelmor

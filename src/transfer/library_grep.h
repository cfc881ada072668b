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

// The exit status: 0 when some line holds TEXT, 1 when none does, 2 when a
// stored text cannot be read (named on `err`).
[[nodiscard]] int grep_library(const LibraryReader& library, std::string_view text, std::FILE* out,
                               std::FILE* err);

}  // namespace zelmor

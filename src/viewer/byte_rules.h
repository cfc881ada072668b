// The page's measures and where rendering goes on, shared by the
// renderer's two ways through a page: drawing it character by character,
// and counting it (renderer_counting.cpp). Whatever both must agree on about
// rows and columns lives here once; what a byte is lives in the text
// layer's model of a shown cell (text/shown_char.h).
#pragma once

#include <cstdint>

namespace zelmor::byte_rules {

constexpr uint8_t kTextRows = 22;
constexpr uint8_t kFullRow = 80;
constexpr uint8_t kTabSize = 8;

// The column a tab at column x moves to: the next tab stop (1, 9, 17, ...)
// after it, which may lie past the row's end.
constexpr uint8_t column_after_tab(uint8_t x) {
  return static_cast<uint8_t>(((x - 1) / kTabSize) * kTabSize + kTabSize + 1);
}

// Where rendering goes on should it stop after the character just rendered:
// after an overflow character (column 82, or 83 for a wide one), at column
// 2 (3) of the next row; after a page ended by a line break or a tab, at
// column 1 of the next page (a tab past a full row 22 reaches column 9 of a
// row no longer on the page). Where the block ends plays no part: a block
// used up mid-page resumes at its own row and column.
constexpr uint8_t next_row_column(uint8_t x) {
  if (x > kFullRow) return static_cast<uint8_t>(x - kFullRow);
  return x <= kTabSize ? x : 1;
}

}  // namespace zelmor::byte_rules

// The 80x25 text screen as the program sees it: 25 rows of 80 cells, each a
// character and an attribute byte (background * 16 + foreground, bit 7
// blink). Rows and columns count from 1 in the console API; the array is
// indexed from 0. A cell may carry up to two marks (accents written as
// separate characters) drawn on its character; further ones are dropped.
//
// A cell's character is a code page 437 byte (`cp437`) unless `unicode`
// names a code point: text written as bytes stays code page 437, and a cell
// that holds a character outside it keeps its nearest code page 437 byte (or
// '?') in `cp437` for terminals that cannot show more. A character two
// cells wide takes its cell (span 2) and the next (span 0).
#pragma once

#include <array>
#include <cstdint>

namespace zelmor {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

enum Overstrike : uint8_t { kPlain = 0, kBold = 1, kUnderline = 2 };  // a struck-over letter

struct screen_cell_record {
  uint8_t cp437 = ' ';
  uint8_t attribute = 7;
  char32_t unicode = 0;  // 0: the cell shows its cp437 byte
  uint8_t span = 1;      // cells the character takes: 1, 2, or 0 for a wide one's right half
  uint8_t overstrike = kPlain;
  std::array<char32_t, 2> marks{};  // non-spacing marks on the character; 0: none
  bool operator==(const screen_cell_record&) const = default;
};

// Adds a mark to a cell's character; false when the cell holds two already.
inline bool add_mark(screen_cell_record& cell, char32_t mark) {
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      return true;
    }
  }
  return false;
}

// Puts a code page 437 character into a cell, keeping its attribute.
inline void set_cp437(screen_cell_record& cell, uint8_t c) {
  cell = screen_cell_record{c, cell.attribute};
}

using ScreenRow = std::array<screen_cell_record, kScreenColumns>;
using ScreenType = std::array<ScreenRow, kScreenRows>;

// Colour numbers of the 16-colour text palette.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

constexpr uint8_t attribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

}  // namespace zelmor

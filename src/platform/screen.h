// The 80x25 text screen as the program sees it: 25 rows of 80 cells, each a
// character byte (code page 437) and an attribute byte (background * 16 +
// foreground, bit 7 blink). Rows and columns count from 1 in the console API;
// the array is indexed from 0.
#pragma once

#include <array>
#include <cstdint>

namespace zelmor {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct screen_cell_record {
  uint8_t Charactr = ' ';
  uint8_t Attrib = 7;
  bool operator==(const screen_cell_record&) const = default;
};

using ScreenRow = std::array<screen_cell_record, kScreenColumns>;
using ScreenType = std::array<ScreenRow, kScreenRows>;

// Colour numbers of the 16-colour text palette.
enum Colour : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

constexpr uint8_t attribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

}  // namespace zelmor

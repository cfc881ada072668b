// PC colour numbers run blue-green-red in bits 0-2; terminals number ANSI
// colours red-green-blue, hence the swap table. The 8-colour scheme numbers
// pairs (background * 8 + foreground) ^ 7 so that light grey on black, the
// most common attribute, is pair 0: terminals with 64 pairs cannot define
// pair 64, and pair 0 itself cannot be redefined, only set as the default.
#include "platform/console/cell_style.h"

#include <array>

namespace zelmor {
namespace {

constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

CellStyle monochrome_style(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  style.bold = (foreground & 8) != 0;
  style.invisible = foreground == background;
  // A light background, or dark text on any background, reads as inverse.
  style.reverse = background == 7 || (background != 0 && (foreground & 7) == 0);
  style.underline = (attribute & 0x7F) == 0x01;
  return style;
}

}  // namespace

CellStyle cell_style(uint8_t attribute, Palette palette) {
  if (palette == Palette::kMonochrome) return monochrome_style(attribute);
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  if (palette == Palette::kSixteen) {
    style.pair = background * 16 + foreground + 1;
  } else {
    style.pair = (background * 8 + (foreground & 7)) ^ 7;
    style.bold = (foreground & 8) != 0;
  }
  return style;
}

int last_pair(Palette palette) {
  switch (palette) {
    case Palette::kSixteen:
      return 128;
    case Palette::kEight:
      return 63;
    case Palette::kMonochrome:
      return 0;
  }
  return 0;
}

PairColours pair_colours(int pair, Palette palette) {
  if (palette == Palette::kSixteen) {
    const int foreground = (pair - 1) % 16;
    const int background = (pair - 1) / 16;
    return {kPcToAnsi[foreground & 7] + (foreground & 8), kPcToAnsi[background & 7]};
  }
  const int index = pair ^ 7;
  return {kPcToAnsi[index % 8], kPcToAnsi[(index / 8) & 7]};
}

}  // namespace zelmor

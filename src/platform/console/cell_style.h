// How a cell's attribute byte looks on a real terminal, decided without the
// terminal library so it can be tested. Three palettes: 16 colours (bright
// foregrounds are colours of their own), 8 colours (bright foregrounds through
// bold, at most 64 colour pairs) and monochrome (video mode 7), where the
// attribute is read the way a monochrome adapter shows it.
#pragma once

#include <cstdint>

namespace zelmor {

enum class Palette { kMonochrome, kEight, kSixteen };

struct CellStyle {
  int pair = 0;  // colour pair; 0 is the terminal's default pair
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // the character is not shown (foreground = background)
};

CellStyle cell_style(uint8_t attribute, Palette palette);

// The colour pairs a palette uses are 1..last_pair(palette); pair 0 is set
// as the default colours (light grey on black) where the palette relies on it.
int last_pair(Palette palette);

// The terminal's colour numbers (ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white; +8 bright) of a pair.
struct PairColours {
  int foreground;
  int background;
};
PairColours pair_colours(int pair, Palette palette);

}  // namespace zelmor

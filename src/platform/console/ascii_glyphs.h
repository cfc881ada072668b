// What a code page 437 byte looks like on a terminal that cannot show
// Unicode: a line-drawing piece the terminal's alternate character set has,
// or else the nearest plain ASCII character.
#pragma once

#include <cstdint>

namespace zelmor {

enum class LinePiece {
  kNone,
  kHorizontal,
  kVertical,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kTeeRight,  // ├
  kTeeLeft,   // ┤
  kTeeDown,   // ┬
  kTeeUp,     // ┴
  kCross,
  kBlock,
  kShade,
  kArrowUp,
  kArrowDown,
  kArrowLeft,
  kArrowRight,
  kDiamond,
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
};

struct AsciiGlyph {
  LinePiece piece;  // kNone: use `ascii`
  char ascii;       // always a printable ASCII character
};

AsciiGlyph ascii_glyph(uint8_t byte);

}  // namespace zelmor

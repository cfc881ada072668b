// Double and single box lines share one line piece: a terminal without
// Unicode has only single lines. The ASCII stand-ins drop accents.
#include "platform/console/ascii_glyphs.h"

#include <string_view>

namespace zelmor {
namespace {

// Indexed directly by bytes 0x00 to 0x1F, so it must keep exactly 32 characters. Each is
// printable, which lets a caller write it to plain text without further checks.
constexpr std::string_view kLowAscii = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
// The eight literals join into one 128-character string, indexed by byte minus 0x80, 16 bytes to a
// row. A character added or dropped shifts the result for every later byte.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

using P = LinePiece;

// 0xB0..0xDF: shades, box lines, blocks.
constexpr P kBoxPieces[48] = {
    P::kShade,      P::kShade,    P::kShade,       P::kVertical,    P::kTeeLeft,
    P::kTeeLeft,    P::kTeeLeft,  P::kTopRight,    P::kTopRight,    P::kTeeLeft,
    P::kVertical,   P::kTopRight, P::kBottomRight, P::kBottomRight, P::kBottomRight,
    P::kTopRight,  // BF
    P::kBottomLeft, P::kTeeUp,    P::kTeeDown,     P::kTeeRight,    P::kHorizontal,
    P::kCross,      P::kTeeRight, P::kTeeRight,    P::kBottomLeft,  P::kTopLeft,
    P::kTeeUp,      P::kTeeDown,  P::kTeeRight,    P::kHorizontal,  P::kCross,
    P::kTeeUp,  // CF
    P::kTeeUp,      P::kTeeDown,  P::kTeeDown,     P::kBottomLeft,  P::kBottomLeft,
    P::kTopLeft,    P::kTopLeft,  P::kCross,       P::kCross,       P::kBottomRight,
    P::kTopLeft,    P::kBlock,    P::kBlock,       P::kBlock,       P::kBlock,
    P::kBlock,  // DF
};

// Covers the scattered bytes outside the box range; kNone tells the caller to draw the ASCII
// character instead.
LinePiece other_piece(uint8_t byte) {
  switch (byte) {
    case 0x04:
      return P::kDiamond;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return P::kBullet;
    case 0x10:
    case 0x1A:
      return P::kArrowRight;
    case 0x11:
    case 0x1B:
      return P::kArrowLeft;
    case 0x18:
    case 0x1E:
      return P::kArrowUp;
    case 0x19:
    case 0x1F:
      return P::kArrowDown;
    case 0x9C:
      return P::kSterling;
    case 0xE3:
      return P::kPi;
    case 0xF1:
      return P::kPlusMinus;
    case 0xF2:
      return P::kGreaterEqual;
    case 0xF3:
      return P::kLessEqual;
    case 0xF8:
      return P::kDegree;
    case 0xFE:
      return P::kBlock;
    default:
      return P::kNone;
  }
}

}  // namespace

// Fills in both answers even when a piece exists, because kept text lines use only `ascii` and
// ignore `piece`. For example, 0xC4 gives kHorizontal from box index 20 and '-' from high index
// 68.
AsciiGlyph ascii_glyph(uint8_t byte) {
  // Printable ASCII stands for itself and skips the tables, which have no entries for it.
  if (byte >= 0x20 && byte < 0x7F) return {P::kNone, static_cast<char>(byte)};
  // 0x7F needs its own case: it lies between the two tables, and subtracting 0x80 would give -1.
  const char ascii = byte < 0x20 ? kLowAscii[byte] : byte == 0x7F ? '^' : kHighAscii[byte - 0x80];
  // The range test keeps the index within the 48 box entries, 0 to 47.
  const P piece = (byte >= 0xB0 && byte <= 0xDF) ? kBoxPieces[byte - 0xB0] : other_piece(byte);
  return {piece, ascii};
}

}  // namespace zelmor

// How attributes look on real terminals: colour pairs stay within what the
// terminal can define and are unique per colour combination; monochrome reads
// attributes as a monochrome adapter would; bytes without Unicode get a line
// piece or a printable stand-in.
#include "platform/console/cell_style.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/console/ascii_glyphs.h"

namespace zelmor {
namespace {

// Checks how a text attribute byte becomes what a terminal draws. The first test runs each
// attribute without the blink bit through cell_style on both colour palettes, then turns the pair
// back into colours with pair_colours and compares them with the attribute's own bits. The
// monochrome test uses a table of attributes and expects pair 0 each time, with reverse, bold,
// underline, invisible and blink carrying the difference. The last test covers ascii_glyph, whose
// result holds both a line piece and a plain character.
TEST(CellStyle, ColourPairsAreDistinctInRangeAndCarryTheRightColours) {
  for (const Palette palette : {Palette::kSixteen, Palette::kEight}) {
    std::map<int, int> seen;  // pair -> the colours it shows
    // Stopping at 127 keeps bit 7, the blink bit, off. That is why blink must be false here and
    // why attr >> 4 stays within 0 to 7, a valid index into ansi.
    for (int attr = 0; attr < 128; ++attr) {
      const CellStyle s = cell_style(static_cast<uint8_t>(attr), palette);
      EXPECT_GE(s.pair, 0);
      EXPECT_LE(s.pair, last_pair(palette));
      EXPECT_FALSE(s.blink);
      const int fg = attr & 15, bg = attr >> 4;
      if (s.pair != 0) {
        const PairColours c = pair_colours(s.pair, palette);
        // Attributes hold blue in bit 0 and red in bit 2, ANSI numbers the other way round. For
        // 0x1E the foreground 14 & 7 = 6 becomes 3 and the background 1 becomes 4.
        const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        EXPECT_EQ(c.foreground % 8, ansi[fg & 7]) << attr;
        EXPECT_EQ(c.background, ansi[bg]) << attr;
        EXPECT_EQ(c.foreground >= 8, palette == Palette::kSixteen && fg >= 8) << attr;
      }
      EXPECT_EQ(s.bold, palette == Palette::kEight && fg >= 8) << attr;
      // With eight colours the bright bit shows as bold, not in the pair, so 0x17 and 0x1F both
      // have key 0x17 and may share one.
      const int key = palette == Palette::kSixteen ? attr : (attr & 0x77);
      const auto [it, fresh] = seen.emplace(s.pair, key);
      if (!fresh) {
        EXPECT_EQ(it->second, key) << "pair " << s.pair << " reused";
      }
    }
  }
  // Light grey on black is the default pair on 8 colours.
  EXPECT_EQ(cell_style(0x07, Palette::kEight).pair, 0);
  EXPECT_EQ(cell_style(0x0F, Palette::kEight).pair, 0);
  EXPECT_TRUE(cell_style(0x87, Palette::kSixteen).blink);
  EXPECT_TRUE(cell_style(0x9E, Palette::kEight).blink);
}

TEST(CellStyle, MonochromeReadsAttributesAsTheMonochromeAdapter) {
  struct Case {
    uint8_t attr;
    bool reverse, bold, underline, invisible, blink;
  };
  for (const Case& c : {
           Case{0x07, false, false, false, false, false},
           {0x0F, false, true, false, false, false},
           {0x70, true, false, false, false, false},  // the highlight bar
           {0x7F, true, true, false, false, false},
           {0x01, false, false, true, false, false},
           {0x00, false, false, false, true, false},
           {0x77, true, false, false, true, false},
           {0x10, true, false, false, false, false},  // dark text on colour
           {0x1F, false, true, false, false, false},  // white on blue
           {0x87, false, false, false, false, true},
       }) {
    const CellStyle s = cell_style(c.attr, Palette::kMonochrome);
    EXPECT_EQ(s.pair, 0);
    EXPECT_EQ(s.reverse, c.reverse) << std::hex << int(c.attr);
    EXPECT_EQ(s.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_EQ(s.underline, c.underline) << std::hex << int(c.attr);
    EXPECT_EQ(s.invisible, c.invisible) << std::hex << int(c.attr);
    EXPECT_EQ(s.blink, c.blink) << std::hex << int(c.attr);
  }
}

// Line drawing bytes must name a piece; a letter such as 'A' or 0x82 has none and is left to its
// ascii character.
TEST(AsciiGlyphs, BoxLinesBecomeLinePiecesAndEverythingIsPrintable) {
  struct Case {
    uint8_t byte;
    LinePiece piece;
  };
  for (const Case& c : {Case{0xC9, LinePiece::kTopLeft},
                        {0xBB, LinePiece::kTopRight},
                        {0xC8, LinePiece::kBottomLeft},
                        {0xD9, LinePiece::kBottomRight},
                        {0xCD, LinePiece::kHorizontal},
                        {0xB3, LinePiece::kVertical},
                        {0xC3, LinePiece::kTeeRight},
                        {0xB4, LinePiece::kTeeLeft},
                        {0xC2, LinePiece::kTeeDown},
                        {0xC1, LinePiece::kTeeUp},
                        {0xCE, LinePiece::kCross},
                        {0xDB, LinePiece::kBlock},
                        {0xB1, LinePiece::kShade},
                        {0x18, LinePiece::kArrowUp},
                        {'A', LinePiece::kNone},
                        {0x82, LinePiece::kNone}}) {
    EXPECT_EQ(ascii_glyph(c.byte).piece, c.piece) << std::hex << int(c.byte);
  }
  // The counter is an int because a uint8_t would wrap at 255 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const char a = ascii_glyph(static_cast<uint8_t>(b)).ascii;
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
  EXPECT_EQ(ascii_glyph(0x82).ascii, 'e');
  EXPECT_EQ(ascii_glyph(0x00).ascii, ' ');
  EXPECT_EQ(ascii_glyph(0xFF).ascii, ' ');
}

}  // namespace
}  // namespace zelmor

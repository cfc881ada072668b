// What a cell shows: code page 437 cells as their glyph (UTF-8) or ASCII
// stand-in, code points where the locale is UTF-8 and the C library agrees on
// the width, wide pairs drawn once, overstrike as the plain letter with bold
// or underline; and a row as the plain line the teletype prints.
#include "platform/console/cell_glyph.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zelmor {
namespace {

using Kind = ShownGlyph::Kind;

class CellGlyph : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

  static ScreenRow blank_row() {
    ScreenRow row;
    row.fill(screen_cell_record{' ', 7});
    return row;
  }
  std::string saved_;
};

constexpr screen_cell_record cp437(uint8_t c) {
  return {c, 7};
}
constexpr screen_cell_record code_point(uint8_t nearest, char32_t ch, uint8_t span = 1) {
  return {nearest, 7, ch, span};
}

TEST_F(CellGlyph, EachKindOfCellInBothLocales) {
  struct Case {
    const char* what;
    screen_cell_record cell;
    bool utf8;
    Kind kind;
    char32_t ch;
    LinePiece piece;
  };
  const Case cases[] = {
      {"ASCII letter", cp437('A'), true, Kind::kCharacter, U'A', LinePiece::kNone},
      {"ASCII letter, C", cp437('A'), false, Kind::kCharacter, U'A', LinePiece::kNone},
      {"CP437 accented", cp437(0x82), true, Kind::kCharacter, U'é', LinePiece::kNone},
      {"CP437 accented, C", cp437(0x82), false, Kind::kCharacter, U'e', LinePiece::kNone},
      {"CP437 box corner", cp437(0xC9), true, Kind::kCharacter, U'╔', LinePiece::kNone},
      {"CP437 box corner, C", cp437(0xC9), false, Kind::kPiece, U'+', LinePiece::kTopLeft},
      {"CP437 0xFF", cp437(0xFF), true, Kind::kCharacter, U' ', LinePiece::kNone},
      {"code point", code_point(0x82, U'é'), true, Kind::kCharacter, U'é', LinePiece::kNone},
      {"code point, C", code_point(0x82, U'é'), false, Kind::kCharacter, U'e', LinePiece::kNone},
      {"outside CP437", code_point('?', U'Ř'), true, Kind::kCharacter, U'Ř', LinePiece::kNone},
      {"outside CP437, C", code_point('?', U'Ř'), false, Kind::kCharacter, U'?', LinePiece::kNone},
      {"wide in one cell", code_point('?', U'中'), true, Kind::kCharacter, U'?', LinePiece::kNone},
      {"combining mark", code_point('?', U'\u0301'), true, Kind::kCharacter, U'?',
       LinePiece::kNone},
      {"control", code_point('?', U'\u0085'), true, Kind::kCharacter, U'?', LinePiece::kNone},
  };
  for (const Case& c : cases) {
    ScreenRow row = blank_row();
    row[5] = c.cell;
    const ShownGlyph g = shown_glyph(row, 5, c.utf8);
    EXPECT_EQ(g.kind, c.kind) << c.what;
    EXPECT_EQ(g.ch, c.ch) << c.what;
    EXPECT_EQ(g.piece, c.piece) << c.what;
    EXPECT_EQ(g.width, 1) << c.what;
    EXPECT_FALSE(g.bold || g.underline) << c.what;
  }
}

TEST_F(CellGlyph, AWidePairIsDrawnOnceWhereItFits) {
  ScreenRow row = blank_row();
  row[10] = code_point('?', U'中', 2);
  row[11] = code_point(' ', U' ', 0);
  const ShownGlyph left = shown_glyph(row, 10, true);
  EXPECT_EQ(left.kind, Kind::kCharacter);
  EXPECT_EQ(left.ch, U'中');
  EXPECT_EQ(left.width, 2);
  EXPECT_EQ(shown_glyph(row, 11, true).kind, Kind::kSkip);
  // Without UTF-8 each half shows its own byte, keeping the columns.
  EXPECT_EQ(shown_glyph(row, 10, false).ch, U'?');
  EXPECT_EQ(shown_glyph(row, 11, false).ch, U' ');
  // In the last column there is no room for the right half.
  row[79] = code_point('?', U'中', 2);
  EXPECT_EQ(shown_glyph(row, 79, true).ch, U'?');
  // A right half whose left half is not wide is drawn as its own byte.
  row[30] = code_point('x', U'x', 0);
  EXPECT_EQ(shown_glyph(row, 30, true).kind, Kind::kCharacter);
  EXPECT_EQ(shown_glyph(row, 30, true).ch, U'x');
}

TEST_F(CellGlyph, OverstrikeIsThePlainLetterInBoldOrUnderlined) {
  for (const bool utf8 : {true, false}) {
    ScreenRow row = blank_row();
    row[0] = screen_cell_record{'N', 7, 0, 1, kBold};
    row[1] = screen_cell_record{0x82, 7, U'é', 1, kUnderline};
    const ShownGlyph bold = shown_glyph(row, 0, utf8);
    EXPECT_EQ(bold.ch, U'N');
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.underline);
    const ShownGlyph underlined = shown_glyph(row, 1, utf8);
    EXPECT_EQ(underlined.ch, utf8 ? U'é' : U'e');
    EXPECT_TRUE(underlined.underline);
    EXPECT_FALSE(underlined.bold);
  }
}

TEST_F(CellGlyph, ARowAsAPlainLine) {
  ScreenRow row = blank_row();
  const char* text = "\xC9\xCD caf\x82";
  for (int i = 0; text[i]; ++i) row[static_cast<size_t>(i)] = cp437(static_cast<uint8_t>(text[i]));
  row[7] = code_point('?', U'中', 2);
  row[8] = code_point(' ', U' ', 0);
  row[9] = screen_cell_record{'B', 7, 0, 1, kBold};
  row[10] = code_point('?', U'Ř');
  row[40] = cp437(0xFF);  // blank, as trailing blanks are
  EXPECT_EQ(row_as_text(row, true), "╔═ café中BŘ");
  EXPECT_EQ(row_as_text(row, false), "+= cafe? B?");
  EXPECT_EQ(row_as_text(blank_row(), true), "");
  row[79] = cp437('|');
  EXPECT_EQ(row_as_text(row, false).size(), 80u);
}

}  // namespace
}  // namespace zelmor

// One model of a shown cell: for a table of texts, each read in every
// encoding, the cells the reader draws on its page are, one for one, the
// cells the text layer's model gives the search (character, width, style,
// marks, and the bytes each is made of), and the search finds what the page
// shows where the page shows it. Beside it, the counting pass's short ways
// agree with the model byte by byte: the one-cell sets and the quick filter
// for characters of no width.
#include "text/shown_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/cell_width.h"
#include "platform/console/cp437.h"
#include "support/drawn_cells.h"
#include "text/text_search.h"
#include "viewer/one_cell_run.h"

namespace zelmor::test {
namespace {

using namespace std::string_literals;

struct CellText {
  const char* name;
  std::string bytes;
};

void PrintTo(const CellText& text, std::ostream* os) {
  *os << text.name;
}

const std::string kWide = "\xE6\xBC\xA2";   // 漢, two cells
const std::string kWide2 = "\xE5\x90\x8D";  // 名

// Texts of one page: overstrike in every form, marks, wide letters, controls,
// invalid sequences, characters of no width; read as code page 437, UTF-8 and
// Latin-1 each.
const std::vector<CellText>& cell_texts() {
  static const std::vector<CellText> texts = {
      {"Plain", "plain words, 0123 ~!"},
      {"HighBytes",
       "caf\x82 \xb3\xc4\xc4 Fran\xe7"
       "ais \x80\x81\x8d\x9f\xa0\xad\xe9\xfe"},
      {"BoldAndUnderlined", "N\bNA\bAM\bME\bE _\bu_\bs_\be X\bX\bX _\b_ a\bb"},
      {"HighBytesStruck", "\x82\b\x82 \xe9\b\xe9 _\b\xe9 _\b\xc3\xa9"},
      {"UnderscoreOverWide", "x_\b\xE4\xB8\xADy"},
      {"WideForms", kWide + "\b" + kWide + " " + kWide + "\b\b" + kWide + " _\b" + kWide +
                        " __\b\b" + kWide + " " + kWide + "\bx " + kWide + "\b\bx __\b\bx"},
      {"OverstruckJapaneseManPage", kWide2 + "\b\b" + kWide2 + "\xE5\x89\x8D\b\b\xE5\x89\x8D" +
                                        "\r\n    __\b\b\xE8\xAA\xAC__\b\b\xE6\x98\x8E\r\n"},
      {"Combining",
       "e\xCC\x81t\xC3\xA9 a\xCC\x81\xCC\x82\xCC\x83 o\xCC\x88\bo\xCC\x88 e\xCC\x81\be"},
      {"MarksWithNothingUnder", "\xCC\x81x\n\xCC\x81\xCC\x82y\t\xCC\x81z"},
      // (A NUL among them: the string's length is the literal's own.)
      {"Controls",
       "a\x01"
       "b\x7f\tc\x1c"
       "d\x1b[1m\x0b\x0c\x00!\r\ne\r\r\nf"s},
      {"C1AndInvalid", "\xC2\x85x\xC2\x9b \xC3(\xE6\xBC z \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80"},
      {"NoWidth",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 a\xE2\x80\x8B"
       "b \xEF\xBB\xBFq"
       " x\xE2\x80\x8D\bx"},
      {"WideStruckAtColumn80", std::string(79, '-') + "_\b" + kWide + "z\r\n" +
                                   std::string(79, '=') + "__\b\b" + kWide + "y"},
      {"RowsOfEighty", std::string(80, 'r') + "s" + std::string(79, 't') + kWide + "u"},
      {"LineBreak255",
       "a\xff"
       "b\r\xff"
       "c"},
  };
  return texts;
}

const TextEncoding kEncodings[] = {TextEncoding::kCp437, TextEncoding::kUtf8,
                                   TextEncoding::kLatin1};

class ShownCells : public ::testing::TestWithParam<CellText> {};

TEST_P(ShownCells, TheCellsDrawnAreTheCellsTheModelGivesTheSearch) {
  const std::string& text = GetParam().bytes;
  for (const TextEncoding encoding : kEncodings) {
    SCOPED_TRACE("encoding " + std::to_string(int(encoding)));
    const std::optional<DrawnPage> page = draw_first_page(text, encoding);
    ASSERT_TRUE(page && page->whole_text);
    const std::vector<DrawnCell>& drawn = page->cells;
    const std::vector<ShownCell> model = placed_cells(text, encoding);
    ASSERT_EQ(drawn.size(), model.size());
    for (size_t k = 0; k < drawn.size(); ++k) {
      SCOPED_TRACE("cell " + std::to_string(k));
      EXPECT_EQ(drawn[k].cell, as_drawn(model[k]));
      EXPECT_TRUE(drawn_as_modelled(drawn[k], model[k]))
          << "drawn from byte " << drawn[k].offset << ", the cell's bytes " << model[k].begin
          << ".." << model[k].end;
    }
  }
}

// Every run of glyphs the page shows (between blanks) is found by the search
// where it begins, the whole of it, and a run of its cells taken from the
// middle where that begins.
TEST_P(ShownCells, TheSearchFindsWhatThePageShowsWhereItShowsIt) {
  const std::string& text = GetParam().bytes;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (const TextEncoding encoding : kEncodings) {
    SCOPED_TRACE("encoding " + std::to_string(int(encoding)));
    const std::vector<ShownCell> model = all_cells(text, encoding);
    for (size_t first = 0; first < model.size(); ++first) {
      if (model[first].role != CharRole::kGlyph || model[first].code == ' ') continue;
      std::u32string shown;
      size_t last = first;
      for (; last < model.size() && model[last].role == CharRole::kGlyph &&
             model[last].code != ' ' && shown.size() < 12;
           ++last) {
        shown.push_back(model[last].code);
        for (const char32_t m : model[last].marks) {
          if (m != 0) shown.push_back(m);
        }
      }
      const SearchPattern pattern(shown, encoding);
      if (pattern.empty()) continue;  // a character code page 437 lacks
      size_t length = 0;
      const std::optional<size_t> found = pattern.find_in(bytes, 0, &length);
      SCOPED_TRACE(::testing::PrintToString(
          std::string(text, model[first].begin, model[last - 1].end - model[first].begin)));
      ASSERT_TRUE(found.has_value());
      // The same cells may show earlier; never a match the page does not show.
      EXPECT_LE(*found, model[first].begin);
      const std::optional<size_t> at_first = pattern.find_in(bytes, model[first].begin, &length);
      ASSERT_TRUE(at_first.has_value());
      EXPECT_EQ(*at_first, model[first].begin);
      EXPECT_EQ(length, model[last - 1].end - model[first].begin);
      first = last - 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Text, ShownCells, ::testing::ValuesIn(cell_texts()),
                         [](const auto& row) { return std::string(row.param.name); });

// The reported fault, named: the reader shows x, an underlined 中 and y, and
// the search sees the same.
TEST(ShownCellsSearch, UnderscoreStruckOverAWideLetterIsThatLetterToTheSearch) {
  const std::string text = "x_\b\xE4\xB8\xADy";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_FALSE(SearchPattern(U"_", TextEncoding::kUtf8).find_in(bytes).has_value());
  size_t length = 0;
  EXPECT_EQ(SearchPattern(U"\u4E2D", TextEncoding::kUtf8).find_in(bytes, 0, &length), 1u);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(SearchPattern(U"x\u4E2Dy", TextEncoding::kUtf8).find_in(bytes), 0u);
}

// The counting pass steps over runs of the encoding's one-cell set: every
// byte of it is, to the model, a glyph of one cell whatever stands around
// it; every other byte is not.
TEST(ShownCellsCounting, TheOneCellSetsAreTheModelsOneCellGlyphs) {
  for (const TextEncoding encoding : kEncodings) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte[] = {static_cast<uint8_t>(b)};
      const ShownChar c = read_char(byte, encoding);
      // In UTF-8 a byte from 0x80 up is one character only with the bytes
      // around it; Latin-1's Windows-1252 letters (0x80-0x9F, among
      // controls) the pass takes one at a time, by the model's own table.
      const bool one_cell_glyph = c.role == CharRole::kGlyph && c.width == 1 &&
                                  (encoding != TextEncoding::kUtf8 || b < 0x80) &&
                                  (encoding != TextEncoding::kLatin1 || b < 0x80 || b >= 0xA0);
      bool in_set = false;
      switch (encoding) {
        case TextEncoding::kCp437:
          in_set = one_cell::in_set<TextEncoding::kCp437>(byte[0]);
          break;
        case TextEncoding::kUtf8:
          in_set = one_cell::in_set<TextEncoding::kUtf8>(byte[0]);
          break;
        case TextEncoding::kLatin1:
          in_set = one_cell::in_set<TextEncoding::kLatin1>(byte[0]);
          break;
      }
      EXPECT_EQ(in_set, one_cell_glyph) << "encoding " << int(encoding) << ", byte " << b;
    }
  }
}

// The search compares a UTF-8 text's bytes as they are only where no
// character of no width stands; its quick filter passes over leads that
// begin none: every such character's lead is one the filter stops at.
TEST(ShownCellsSearch, EveryCharacterOfNoWidthHasALeadTheFilterStopsAt) {
  for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    if (code < kFirstAfterC1 || cell_width(code) != 0) continue;
    std::string utf8;
    cp437::append_utf8(utf8, code);
    ASSERT_TRUE(may_begin_no_width(static_cast<uint8_t>(utf8[0])))
        << "U+" << std::hex << uint32_t(code);
  }
}

}  // namespace
}  // namespace zelmor::test

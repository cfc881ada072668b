// Struck-over pairs, as formatted manual pages carry them: a letter, byte 8
// and the same letter shows one bold letter; '_', byte 8 and a letter one
// underlined letter; a wide letter takes one byte 8 or two, and one
// underscore or two; the form lays out as the one character it shows. Any
// other byte 8 is the blank it always was. Both encodings.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace {

// Stores a short text, views it without typing a key and checks the first screen twice: the
// characters of its rows, and a string of style letters that styles_of() reads from the cells. The
// table holds one case for each way a pair forms or fails to form. Two further tests cover what
// the table leaves out: styles on the second text row, and pairs cut in two where one block ends
// and the next begins.
const std::string kBom = "\xEF\xBB\xBF";

struct StrikeCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
  std::string styles;  // row 1, one per character shown: B bold, U underlined, . plain
};

void PrintTo(const StrikeCase& c, std::ostream* os) {
  *os << c.name;
}

std::string styles_of(const ScreenRow& row) {
  std::string styles;
  for (const screen_cell_record& cell : row) {
    // A wide letter takes two cells but is one character; skipping the cell of span 0 gives 漢 a
    // single B.
    if (cell.span == 0) continue;
    styles += cell.overstrike == kBold ? 'B' : cell.overstrike == kUnderline ? 'U' : '.';
  }
  // "a N x." with N bold and x underlined reads "..B.U." and is cut to "..B.U". Blank cells out to
  // the right edge go the same way, so a row with no struck-over letter gives "".
  return std::string(ascii::trim_right(styles, '.'));
}

class Overstrike : public ViewerTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(Overstrike, FirstPage) {
  store(text_bytes(GetParam().text));
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_FALSE(term.screens.empty());
  EXPECT_EQ(page_chars(0), GetParam().rows);
  // Text starts on screen row 3, which is index 2.
  EXPECT_EQ(styles_of(shot(0)[2]), GetParam().styles);
}

// Works byte by byte, so it suits one-byte letters only: "NA" becomes N, 8, N, A, 8, A. The bytes
// of a UTF-8 letter would be struck singly, so those cases spell out their pairs.
std::string bold(const std::string& letters) {
  std::string s;
  for (char c : letters) s += std::string{c, '\b', c};
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Overstrike,
    ::testing::Values(
        StrikeCase{"Bold", bold("NAME"), {"NAME"}, "BBBB"},
        StrikeCase{"Underlined", "_\bu_\bs_\be", {"use"}, "UUU"},
        StrikeCase{"AmongPlainLetters", "a " + bold("N") + " _\bx.", {"a N x."}, "..B.U"},
        StrikeCase{"UnderscoreStruckByUnderscoreIsBold", "_\b_", {"_"}, "B"},
        StrikeCase{"StruckThriceIsOneBoldLetter", "X\bX\bXy", {"Xy"}, "B"},
        StrikeCase{"Cp437Letter", "\x82\b\x82", {"é"}, "B"},
        StrikeCase{"DifferentLettersKeepTheBlank", "a\bb", {"a b"}, ""},
        StrikeCase{"AtLineStartABlank", "\bx", {" x"}, ""},
        StrikeCase{"AfterABlankABlank", "x \by", {"x  y"}, ""},
        StrikeCase{"AfterATabABlank", "\t\bx", {"         x"}, ""},
        StrikeCase{"BeforeALineEndABlank", "x\b\r\ny", {"x", "y"}, ""},
        StrikeCase{"AtTheEndOfTheText", "x\b", {"x"}, ""},
        StrikeCase{"BoldRowOf80TakesOneRow",
                   bold(std::string(80, 'N')) + "\r\nnext",
                   {std::string(80, 'N'), "next"},
                   std::string(80, 'B')},
        StrikeCase{"BoldOverflowCharacter",
                   std::string(80, '-') + bold("AB"),
                   {std::string(80, '-'), "AB"},
                   ""},
        StrikeCase{"Utf8Bold",
                   "\xC3\xA9\b\xC3\xA9"
                   "z",
                   {"éz"},
                   "B"},
        StrikeCase{"Utf8Underlined",
                   "_\b\xC3\xA9"
                   "z",
                   {"éz"},
                   "U"},
        StrikeCase{"Utf8WideBold", "\xE6\xBC\xA2\b\xE6\xBC\xA2x", {"漢x"}, "B"},
        StrikeCase{"Utf8WideBoldByTwoBackspaces", "\xE6\xBC\xA2\b\b\xE6\xBC\xA2x", {"漢x"}, "B"},
        StrikeCase{"Utf8UnderscoreOverWideIsUnderlined", "x_\b\xE4\xB8\xADy", {"x中y"}, ".U"},
        StrikeCase{
            "Utf8TwoUnderscoresOverWideAreOneUnderlined", "__\b\b\xE6\xBC\xA2x", {"漢x"}, "U"},
        StrikeCase{
            "Utf8WideUnderlinedThenBold", "__\b\b\xE6\xBC\xA2\b\b\xE6\xBC\xA2x", {"漢x"}, "B"},
        StrikeCase{"Utf8NarrowAfterTwoBackspacesKeepsTheBlanks", kBom + "__\b\bx", {"__  x"}, ""},
        StrikeCase{"Utf8WideStruckByNarrowKeepsTheBlank", "\xE6\xBC\xA2\bx", {"漢 x"}, ""},
        // (The marks on the cells: shown_cells_test.cpp.)
        StrikeCase{"Utf8AccentedLetterStruckOver", "e\xCC\x81\be\xCC\x81z", {"ez"}, "B"},
        StrikeCase{"Utf8AsciiBold", kBom + bold("SEE"), {"SEE"}, "BBB"}),
    [](const auto& row) { return std::string(row.param.name); });

// A wide letter struck over an underscore at column 80, or over two
// underscores from there, goes whole to the next row, as a wide letter
// there does, and the row goes on after it.
TEST_F(ViewerTest, WideLetterStruckAtColumn80GoesToTheNextRow) {
  const std::string kWide = "\xE6\xBC\xA2";
  for (const std::string& form : {"_\b" + kWide, "__\b\b" + kWide}) {
    SCOPED_TRACE(::testing::PrintToString(form));
    store(text_bytes("\xEF\xBB\xBF" + std::string(79, '-') + form + "after"));
    const size_t first = term.screens.size();
    view();
    ASSERT_EQ(dos_error, 0);
    EXPECT_EQ(page_chars(first), (std::vector<std::string>{std::string(79, '-'), "漢after"}));
    EXPECT_EQ(styles_of(shot(first)[3]), "U");
  }
}

// The 80 dashes fill the first text row, so A and B land on the second, index 3, which the styles
// of the table do not cover.
TEST_F(ViewerTest, BoldOverflowCharacterKeepsItsStyleOnTheNextRow) {
  store(text_bytes(std::string(80, '-') + bold("AB")));
  view();
  EXPECT_EQ(styles_of(shot(0)[3]), "BB");
}

// A pair cut by the block boundary at any of its bytes, in either encoding,
// shows and lays out the same.
TEST_F(ViewerTest, PairsAcrossTheBlockBoundary) {
  const std::string cp437 = bold("NA") + "_\bu x\b\r\nz";
  const std::string utf8 = kBom +
                           "\xC3\xA9\b\xC3\xA9_\b\xC3\xA8"
                           "u_\b\xE6\xBC\xA2__\b\b\xE5\xAD\x97\xE4\xB8\xAD\b\b\xE4\xB8\xAD"
                           " x\b\r\nz";
  for (const std::string& text : {cp437, utf8}) {
    const std::string head = text.substr(0, text.starts_with(kBom) ? 3 : 0);
    const std::string body = text.substr(head.size());
    std::vector<std::string> pages;
    std::vector<std::string> style_rows;
    for (size_t split = 0; split <= body.size(); ++split) {
      SCOPED_TRACE("boundary before byte " + std::to_string(split));
      store(text_bytes(head) + repeat(28, kBlockSize - head.size() - split) + body);
      const size_t first = term.screens.size();
      view();
      ASSERT_EQ(dos_error, 0);
      const auto rows = page_chars(first);
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[1], "z");
      pages.push_back(rows[0]);
      style_rows.push_back(styles_of(shot(first)[2]));
    }
    EXPECT_EQ(pages.front(), text == cp437 ? "NAu x" : "éèu漢字中 x");
    EXPECT_EQ(style_rows.front(), text == cp437 ? "BBU" : "BU.UUB");
    for (size_t i = 1; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i], pages.front()) << i;
      EXPECT_EQ(style_rows[i], style_rows.front()) << i;
    }
  }
}

}  // namespace
}  // namespace zelmor::test

// UTF-8 texts: which texts are taken as UTF-8, how many cells a character
// takes, the rows of a UTF-8 page, characters cut by a block boundary going
// forwards and back, and F3 switching a text between the two encodings.
#include <algorithm>

#include "platform/console/cell_width.h"
#include "text/text_encoding.h"
#include "viewer_fixture.h"

namespace zelmor::test {
namespace utf8_test {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct DecisionCase {
  const char* name;
  std::string first_block;
  TextEncoding expected;
};

void PrintTo(const DecisionCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodingDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(EncodingDecision, OfTheFirstBlock) {
  const Bytes bytes = text_bytes(GetParam().first_block);
  EXPECT_EQ(detect_encoding(bytes), GetParam().expected);
}

// A first block of exactly 60000 bytes whose last byte begins a letter.
std::string block_ending_in_a_cut_letter(const std::string& before) {
  std::string block = before;
  block.resize(kBlockSize - 1, 'x');
  return block + "\xC3";
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, EncodingDecision,
    ::testing::Values(
        DecisionCase{"Empty", "", TextEncoding::kCp437},
        DecisionCase{"Ascii", "plain text\r\n\tand a tab", TextEncoding::kCp437},
        DecisionCase{"Cp437BoxDrawing", "\xC9\xCD\xCD\xBB\r\n\xBA  \xBA\r\n\xC8\xCD\xCD\xBC",
                     TextEncoding::kCp437},
        DecisionCase{"Cp437LoneAccents", "caf\x82 na\x8Bve \x81", TextEncoding::kCp437},
        DecisionCase{"Cp437AccentBeforeAscii", "\xE9t\xE9", TextEncoding::kCp437},
        DecisionCase{"Utf8Letter", "caf\xC3\xA9", TextEncoding::kUtf8},
        DecisionCase{"Utf8ThreeAndFourBytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", TextEncoding::kUtf8},
        DecisionCase{"Utf8ThenACp437Byte", "caf\xC3\xA9 \x82", TextEncoding::kCp437},
        DecisionCase{"OverlongSlash", "a\xC0\xAF", TextEncoding::kCp437},
        DecisionCase{"Surrogate", "\xED\xA0\x80", TextEncoding::kCp437},
        DecisionCase{"ByteOrderMarkThenAscii", kBom + "plain", TextEncoding::kUtf8},
        DecisionCase{"ByteOrderMarkThenCp437", kBom + "caf\x82", TextEncoding::kUtf8},
        DecisionCase{"OnlyALetterCutByTheEnd", "plain \xE2\x82", TextEncoding::kCp437},
        DecisionCase{"LetterCutAt60000AfterALetter", block_ending_in_a_cut_letter("caf\xC3\xA9"),
                     TextEncoding::kUtf8},
        DecisionCase{"LetterCutAt60000AfterAscii", block_ending_in_a_cut_letter("plain"),
                     TextEncoding::kCp437}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CellWidth, OfCharacters) {
  const std::pair<char32_t, int> cases[] = {
      {U'A', 1},   {U'~', 1},   {U'é', 1},   {U'ř', 1},   {U'Ω', 1},   {U'─', 1},    {0xFFFD, 1},
      {U'漢', 2},  {U'字', 2},  {U'あ', 2},  {U'한', 2},  {0xFF21, 2}, {0x1F600, 2}, {0x20000, 2},
      {0x0301, 0}, {0x0308, 0}, {0x3099, 0}, {0x200B, 0}, {0xFE0F, 0}, {0xFEFF, 0},
  };
  for (const auto& [ch, width] : cases) {
    EXPECT_EQ(cell_width(ch), width) << "U+" << std::hex << static_cast<uint32_t>(ch);
  }
}

struct RowsCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
};

void PrintTo(const RowsCase& c, std::ostream* os) {
  *os << c.name;
}

class Utf8Rows : public ViewerTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(Utf8Rows, FirstPage) {
  store(text_bytes(GetParam().text));
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_FALSE(term.screens.empty());
  EXPECT_EQ(page_chars(0), GetParam().rows);
}

const std::string k79(79, '-');
const std::string k80(80, '-');

INSTANTIATE_TEST_SUITE_P(
    Viewer, Utf8Rows,
    ::testing::Values(RowsCase{"AccentedLettersOneCellEach",
                               "St\xC3\xA9phane Court\xC3\xA8s P\xC3\xADsa\xC5\x99|",
                               {"Stéphane Courtès Písař|"}},
                      RowsCase{"TabCountsCells", "\xC3\xA9\xC3\xA8\tx", {"éè      x"}},
                      RowsCase{"WideTakesTwoCells",
                               "\xE6\xBC\xA2\xE5\xAD\x97"
                               "ab\tx",
                               {"漢字ab  x"}},
                      RowsCase{"CombiningMarkIsDropped", "e\xCC\x81x\xC3\xA9", {"exé"}},
                      RowsCase{"ByteOrderMarkNotShown", kBom + "abc", {"abc"}},
                      RowsCase{"InvalidBytesOneReplacementEach",
                               kBom + "a\xFF\xC3"
                                      "b\xE2\x82\r\nc",
                               {"a\uFFFD\uFFFDb\uFFFD\uFFFD", "c"}},
                      RowsCase{"C1ControlIsABlank",
                               "a\xC2\x85"
                               "b\xC3\xA9",
                               {"a bé"}},
                      RowsCase{"LineEndsAsInCodePage437",
                               "\xC3\xA9\r\n\r\n\xC3\xA8\n\rx",
                               {"é", "", "è", "", "x"}},
                      RowsCase{"Exactly80CellsThenCrLf",
                               std::string(78, '-') + "\xC3\xA9\xC3\xA9\r\nnext",
                               {std::string(78, '-') + "éé", "next"}},
                      RowsCase{"AccentedOverflowCharacter", k80 + "\xC3\xA9xy", {k80, "éxy"}},
                      RowsCase{"WideAtColumn80WrapsWhole", k79 + "\xE6\xBC\xA2x", {k79, "漢x"}},
                      RowsCase{"WideAtColumn79Fits",
                               std::string(78, '-') + "\xE6\xBC\xA2"
                                                      "\r\nx",
                               {std::string(78, '-') + "漢", "x"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, Utf8CellsHoldTheCodePointAndTheNearestCodePage437Byte) {
  store(
      text_bytes("\xC3\xA9\xE6\xBC\xA2\xE2\x94\x80"
                 "a"));
  view();
  const ScreenRow& row = shot(0)[2];
  EXPECT_EQ(row[0].unicode, U'é');
  EXPECT_EQ(row[0].cp437, 0x82);
  EXPECT_EQ(row[1].unicode, U'漢');
  EXPECT_EQ(row[1].cp437, '?');
  EXPECT_EQ(row[1].span, 2);
  EXPECT_EQ(row[2].span, 0);
  EXPECT_EQ(row[3].unicode, U'─');
  EXPECT_EQ(row[3].cp437, 0xC4);
  EXPECT_EQ(row[4], (screen_cell_record{'a', attribute(kYellow, kBlue)}));
  EXPECT_EQ(row[1].attribute, attribute(kYellow, kBlue));
}

TEST_F(ViewerTest, WideOverflowFromRow22EndsThePageAndTheNextGoesOnAtColumn3) {
  std::string text;
  for (int i = 1; i <= 21; ++i) text += "line\r\n";
  store(text_bytes(text + k79 +
                   "\xE6\xBC\xA2"
                   "after"));
  term.type({kPgDn});
  view();
  ASSERT_EQ(term.screens.size(), 2u);
  EXPECT_EQ(row_chars(shot(0), 24), k79);
  EXPECT_EQ(row_chars(shot(0), 25), "漢");
  EXPECT_EQ(page_chars(1), std::vector<std::string>{"  after"});
}

// A UTF-8 text with the block boundary before each of its bytes in turn;
// the byte-order mark makes it UTF-8 wherever the boundary falls, and bytes
// 28 in front take no room.
class Utf8BlockBoundary : public ViewerTest {
 protected:
  const std::string text =
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xE6\xBC\xA2\xE5\xAD\x97"
      "b";
  const std::vector<std::string> rows{"aé€😀", "漢字b"};
};

TEST_F(Utf8BlockBoundary, AnywhereOnPageOne) {
  for (size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE("boundary before byte " + std::to_string(split));
    store(text_bytes(kBom) + repeat(28, kBlockSize - kBom.size() - split) + text);
    const size_t first = term.screens.size();
    view();
    ASSERT_EQ(dos_error, 0);
    EXPECT_EQ(text_chars(shot(first)), rows);
  }
}

TEST_F(Utf8BlockBoundary, AnywhereOnALaterPageAndBack) {
  std::string page_one = kBom;
  for (int i = 0; i < 22; ++i) page_one += "p\xC3\xA9\n";
  for (size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE("boundary before byte " + std::to_string(split));
    store(text_bytes(page_one) + repeat(28, kBlockSize - page_one.size() - split) + text);
    const size_t first = term.screens.size();
    term.type({kPgDn, kPgUp, kPgDn});
    view();
    ASSERT_EQ(dos_error, 0);
    ASSERT_EQ(term.screens.size(), first + 4);
    EXPECT_EQ(text_chars(shot(first + 1)), rows);
    EXPECT_EQ(text_chars(shot(first + 2)), std::vector<std::string>(22, "pé"));
    EXPECT_EQ(text_chars(shot(first + 3)), rows);
  }
}

// Page 1 ends with an overflow character that the block boundary cuts: page
// 2 starts after its last byte, in block 2, and shows it neither split nor
// twice, however it is reached.
TEST_F(ViewerTest, PageEndingWithALetterCutByTheBlockEnd) {
  std::string page_one;
  for (int i = 0; i < 21; ++i) page_one += "r\xC3\xA9\n";
  page_one += k80 + "\xE2\x82";  // the first two bytes of the euro sign
  store(repeat(28, kBlockSize - page_one.size()) + page_one +
        "\xAC"
        "next\n");
  term.type({kPgDn, kPgUp, kPgDn});
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_EQ(term.screens.size(), 4u);
  EXPECT_EQ(row_chars(shot(0), 25), "€");
  EXPECT_EQ(page_chars(1), std::vector<std::string>{" next"});
  EXPECT_EQ(page_label(shot(1)), "Page  2");
  EXPECT_EQ(page_chars(2), page_chars(0));
  EXPECT_EQ(page_chars(3), page_chars(1));
}

// The first block ends inside a letter: the text is UTF-8 all the same and
// the letter shows whole.
TEST_F(ViewerTest, FirstBlockEndingInsideALetterIsStillUtf8) {
  const Bytes head = text_bytes("\xC3\xA9\n");
  store(head + repeat(28, kBlockSize - head.size() - 1) + "\xC3" + "\xA9 end");
  view();
  ASSERT_EQ(dos_error, 0);
  EXPECT_EQ(page_chars(0), (std::vector<std::string>{"é", "é end"}));
}

// Lines of letters of two, three and four bytes; a page runs across the
// block boundary, which falls inside a letter for most shifts of the text.
TEST_F(ViewerTest, Utf8PagesAcrossABlockBoundaryForwardsAndBack) {
  std::vector<std::string> lines;
  std::string body;
  for (int i = 1; i <= 2000; ++i) {
    std::string line = "L" + std::to_string(10000 + i).substr(1) + " ";
    for (int k = 0; k <= i % 4; ++k) line += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE6\xBC\xA2";
    lines.push_back(line);
    body += line + "\n";
  }
  auto page = [&](int p) {
    return std::vector<std::string>(lines.begin() + (p - 1) * 22,
                                    lines.begin() + std::min<size_t>(p * 22, lines.size()));
  };
  int cut_letters = 0;
  for (size_t shift = 0; shift < 6; ++shift) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    const Bytes bytes = text_bytes(kBom) + repeat(28, shift) + body;
    cut_letters += (bytes[kBlockSize] & 0xC0) == 0x80;
    // The page holding the boundary: lines are counted from the text's start.
    const size_t line_at_boundary =
        std::count(bytes.begin(), bytes.begin() + kBlockSize, static_cast<uint8_t>('\n'));
    const int crossing = static_cast<int>(line_at_boundary / 22) + 1;
    store(bytes);
    const size_t first = term.screens.size();
    for (int i = 1; i < crossing; ++i) term.type({kPgDn});
    term.type({kPgUp, kPgDn, kPgDn, kPgUp, kPgUp, kPgDn});
    view();
    ASSERT_EQ(dos_error, 0);
    ASSERT_EQ(term.screens.size(), first + static_cast<size_t>(crossing) + 6);
    const int expected[] = {crossing, crossing - 1, crossing, crossing + 1,
                            crossing, crossing - 1, crossing};
    for (size_t i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(page_chars(first + static_cast<size_t>(crossing) - 1 + i), page(expected[i]));
    }
  }
  EXPECT_GE(cut_letters, 3);
}

// F3 lays the page out again in the next encoding (UTF-8, code page 437,
// Latin-1, round) and row 2 names it and the one after it.
TEST_F(ViewerTest, F3CyclesAUtf8TextThroughCodePage437AndLatin1) {
  store(text_bytes("caf\xC3\xA9 \xE2\x94\x80\r\n"));
  term.type({kF3, kF3, kF3});
  view();
  ASSERT_EQ(term.screens.size(), 4u);
  EXPECT_EQ(page_chars(0), std::vector<std::string>{"café ─"});
  EXPECT_EQ(screen_text(shot(0), 2, 1, 33), "UTF-8           F3= code page 437");
  EXPECT_EQ(page_rows(1), std::vector<std::string>{"caf\xC3\xA9 \xE2\x94\x80"});
  EXPECT_EQ(page_chars(1), std::vector<std::string>{"caf├⌐ ΓöÇ"});
  EXPECT_EQ(screen_text(shot(1), 2, 1, 33), "code page 437   F3= Latin-1      ");
  // Latin-1 with the Windows-1252 signs in 0x80-0x9F: 0x94 is ”, 0x80 €.
  EXPECT_EQ(page_chars(2), std::vector<std::string>{"cafÃ© â”€"});
  EXPECT_EQ(screen_text(shot(2), 2, 1, 33), "Latin-1         F3= UTF-8        ");
  EXPECT_EQ(page_chars(3), page_chars(0));
  EXPECT_EQ(screen_text(shot(3), 2, 1, 33), "UTF-8           F3= code page 437");
}

TEST_F(ViewerTest, F3ShowsACodePage437TextAsLatin1ThenUtf8) {
  store(text_bytes("caf\x82 \xC3\xA9"));
  term.type({kF3, kF3});
  view();
  ASSERT_EQ(term.screens.size(), 3u);
  EXPECT_EQ(screen_text(shot(0), 2, 1, 33), std::string(33, ' '));
  EXPECT_EQ(page_chars(1), std::vector<std::string>{"caf‚ Ã©"});
  EXPECT_EQ(screen_text(shot(1), 2, 1, 7), "Latin-1");
  EXPECT_EQ(page_chars(2), std::vector<std::string>{"caf\uFFFD é"});
  EXPECT_EQ(screen_text(shot(2), 2, 1, 5), "UTF-8");
}

// Lines of 41 two-byte letters take one row in UTF-8 and two in code page
// 437, so the page starts differ: after F3 the page on screen keeps its
// start, the pages after it are found again, the pages before keep theirs.
TEST_F(ViewerTest, F3RecomputesThePagesAfterTheOneOnScreen) {
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 22; ++i) {
    std::string line(1, static_cast<char>('a' + i));
    for (int k = 0; k < 40; ++k) line += "\xC3\xA9";
    lines.push_back(line);
    text += line + "\r\n";
  }
  text += "tail\r\n";
  store(text_bytes(text));
  term.type({kPgDn, kPgUp, kF3, kPgDn, kF3, kF3, kPgUp, kPgDn});  // UTF-8, 437, Latin-1, UTF-8
  view();
  ASSERT_EQ(term.screens.size(), 9u);
  auto utf8_page = [&](size_t from, size_t to) {
    std::vector<std::string> rows;
    for (size_t i = from; i < to; ++i) rows.push_back(lines[i]);
    return rows;
  };
  auto cp437_page = [&](size_t from, size_t to) {
    std::vector<std::string> rows;
    for (size_t i = from; i < to; ++i) {
      std::string shown = lines[i].substr(0, 1);
      for (int k = 0; k < 40; ++k) shown += "├⌐";
      rows.push_back(shown.substr(0, 1 + 79 * 3));  // 80 cells: one letter, 79 glyphs
      rows.push_back("⌐");
    }
    return rows;
  };
  std::vector<std::string> utf8_one = utf8_page(0, 22);
  EXPECT_EQ(page_chars(0), utf8_one);
  EXPECT_EQ(page_chars(1), std::vector<std::string>{"tail"});
  EXPECT_EQ(page_chars(2), utf8_one);
  EXPECT_EQ(page_chars(3), cp437_page(0, 11));   // F3: page 1 again, 11 lines
  EXPECT_EQ(page_chars(4), cp437_page(11, 22));  // page 2 found again
  EXPECT_EQ(page_label(shot(4)), "Page  2");
  std::vector<std::string> utf8_two = utf8_page(11, 22);
  utf8_two.push_back("tail");
  EXPECT_EQ(page_chars(6), utf8_two);  // F3 twice: page 2 from its new start
  EXPECT_EQ(page_chars(7), utf8_one);
  EXPECT_EQ(page_chars(8), std::vector<std::string>{"tail"});
}

}  // namespace
}  // namespace utf8_test
}  // namespace zelmor::test

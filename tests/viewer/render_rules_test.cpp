// The byte rules and the row layout of a page, checked on the cells of the
// first page the viewer draws; and that a block boundary falling anywhere in
// a text leaves its layout unchanged.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace render_rules_test {
namespace {

// n distinct-looking characters: A..Z repeated.
std::string ruler(size_t n, char first = 'A') {
  std::string s;
  // The letter depends only on the index, so a wrapped row shows where it was cut: index 80 gives
  // 80 % 26 = 2, the 'C' that starts the second row in Line81ThenCrLf.
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

// Bytes 0 to 27 without tab, LF and CR, which move the position instead of showing a blank. They
// are appended one at a time because byte 0 would cut short a string built from a plain literal.
std::string control_blanks() {
  std::string s;
  for (int b = 0; b <= 27; ++b) {
    if (b == 9 || b == 10 || b == 13) continue;
    s += static_cast<char>(b);
  }
  return s;  // 25 bytes
}

struct RuleCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
};

// GoogleTest finds this function through the argument's namespace and prints the name in its
// messages, in place of the raw control bytes of the text.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

class ByteRules : public ViewerTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ByteRules, FirstPageRows) {
  store(text_bytes(GetParam().text));
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_FALSE(term.screens.empty());
  EXPECT_EQ(page_rows(0), GetParam().rows);
}

const std::string k80 = ruler(80);
const std::string k100 = ruler(100);

// A CR with the LF after it is one line end, and CR CR LF is one too, but LF CR and CR LF LF each
// leave an empty row. Byte 255 ends a line except right after a CR, where it is a blank. Tabs go
// to columns 9, 17 and so on: from column 75 the next stop is 81, which is column 1 of the next
// row. A full row wraps only when more text follows, so 80 characters and a CR LF leave no empty
// row, while a tab there lands on column 9 of the new row.
INSTANTIATE_TEST_SUITE_P(
    Viewer, ByteRules,
    ::testing::Values(
        RuleCase{"CrLf", "abc\r\ndef", {"abc", "def"}},
        RuleCase{"CrLfCrLf", "abc\r\n\r\ndef", {"abc", "", "def"}},
        RuleCase{"LoneLf", "abc\ndef\nghi", {"abc", "def", "ghi"}},
        RuleCase{"LfCr", "abc\n\rdef", {"abc", "", "def"}},
        RuleCase{"CrCrLf", "abc\r\r\ndef", {"abc", "def"}},
        RuleCase{"CrLfLf", "abc\r\n\ndef", {"abc", "", "def"}},
        RuleCase{"LoneCr", "abc\rdef", {"abc", "def"}},
        RuleCase{"Byte255Breaks",
                 "abc\xff"
                 "def",
                 {"abc", "def"}},
        RuleCase{"Byte255AfterCrIsBlank",
                 "abc\r\xff"
                 "def",
                 {"abc", " def"}},
        RuleCase{"Bytes28To31TakeNoRoom",
                 "a\x1c\x1d\x1e\x1f"
                 "b",
                 {"ab"}},
        RuleCase{"ControlBytesShowBlanks",
                 "a" + control_blanks() + "b",
                 {"a" + std::string(25, ' ') + "b"}},
        RuleCase{"LeadingCrLfOnPageOne", "\r\nabc", {"", "abc"}},
        RuleCase{"LeadingLfOnPageOne", "\nabc", {"", "abc"}},
        RuleCase{"Leading255OnPageOne",
                 "\xff"
                 "abc",
                 {"", "abc"}},
        RuleCase{"TabAtColumn1", "\tx", {"        x"}},
        RuleCase{"TabAtColumn3", "ab\tx", {"ab      x"}},
        RuleCase{"TabAtColumn9", "12345678\tx", {"12345678        x"}},
        RuleCase{"TabAtColumn75WrapsToColumn1", ruler(74) + "\tx", {ruler(74), "x"}},
        RuleCase{"TabAfterFullRowGoesToColumn9", k80 + "\tx", {k80, "        x"}},
        RuleCase{"Exactly80ThenCrLf", k80 + "\r\nnext", {k80, "next"}},
        RuleCase{"Exactly80ThenLf", k80 + "\nnext", {k80, "next"}},
        RuleCase{"Exactly80ThenCrLfCrLf", k80 + "\r\n\r\nnext", {k80, "", "next"}},
        RuleCase{"Line100", k100, {k100.substr(0, 80), k100.substr(80)}},
        RuleCase{"Line81ThenCrLf", ruler(81) + "\r\nx", {k80, "C", "x"}},
        RuleCase{"Line160", ruler(160), {ruler(160).substr(0, 80), ruler(160).substr(80)}},
        RuleCase{"Line161",
                 ruler(161),
                 {ruler(161).substr(0, 80), ruler(161).substr(80, 80), ruler(161).substr(160)}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, CharactersTakeTheAttributeOfTheClearedWindow) {
  // Characters go into character bytes only; attributes come from the clear.
  store(text_bytes("abc"));
  view();
  const ScreenType& s = shot(0);
  EXPECT_EQ(s[2][0].cp437, 'a');
  EXPECT_EQ(s[2][0].attribute, attribute(kYellow, kBlue));
  // The three characters of the text never reach this last cell of the screen, so its colour shows
  // what the clear alone leaves.
  EXPECT_EQ(s[24][79].attribute, attribute(kYellow, kBlue));
}

// The 21 short lines fill screen rows 3 to 23 and the 82-character line starts on row 24, the
// page's last. Its first 80 characters fit there, the 81st ('c') goes to row 25, column 1, and the
// 82nd ('d') opens page 2 at column 2, behind one blank.
TEST_F(ViewerTest, FullRow22OverflowsIntoRow25AndNextPageGoesOnAtColumn2) {
  std::string text;
  for (int i = 1; i <= 21; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string long_line = ruler(82, 'a');
  text += long_line + "\r\nnext";
  store(text_bytes(text));
  term.type({kPgDn});
  view();
  ASSERT_GE(term.screens.size(), 2u);
  EXPECT_EQ(row_text(shot(0), 24), long_line.substr(0, 80));
  EXPECT_EQ(shot(0)[24][0].cp437, static_cast<uint8_t>(long_line[80]));
  EXPECT_EQ(shot(0)[24][0].attribute, attribute(kYellow, kBlue));
  EXPECT_EQ(row_text(shot(0), 25), long_line.substr(80, 1));
  EXPECT_EQ(page_rows(1), (std::vector<std::string>{" " + long_line.substr(81), "next"}));
  EXPECT_EQ(page_label(shot(1)), "Page  2");
}

TEST_F(ViewerTest, PageOtherThanFirstSwallowsLeadingLineEnd) {
  // The CR of the 22nd line ends page 1; its LF starts page 2 and is swallowed.
  std::string text;
  for (int i = 1; i <= 22; ++i) text += "l" + std::to_string(i) + "\r\n";
  text += "top";
  store(text_bytes(text));
  term.type({kPgDn});
  view();
  ASSERT_GE(term.screens.size(), 2u);
  // On page 1 a leading line end makes an empty row, as in LeadingLfOnPageOne; on this page the
  // leftover LF must not add one above "top".
  EXPECT_EQ(page_rows(1), std::vector<std::string>{"top"});
}

// The LF of the 22nd line already ends page 1, so byte 255 is the first byte of page 2. There it
// shows as a blank, while at the start of page 1 it ends a line (Leading255OnPageOne).
TEST_F(ViewerTest, Byte255StartingAPageAfterTheFirstShowsBlank) {
  std::string text;
  for (int i = 1; i <= 22; ++i) text += "l\n";
  text +=
      "\xff"
      "x";
  store(text_bytes(text));
  term.type({kPgDn});
  view();
  ASSERT_GE(term.screens.size(), 2u);
  EXPECT_EQ(page_rows(1), std::vector<std::string>{" x"});
}

// Where a 60000-byte block ends must not change what a page shows: the text
// is placed so that the boundary falls before each of its bytes in turn.
// Bytes 28 in front of it take no room, so the page shows the text alone.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class BlockBoundary : public ViewerTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(BlockBoundary, AnywhereOnPageOne) {
  const std::string& text = GetParam().text;
  for (size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE("boundary before byte " + std::to_string(split));
    // The text starts at kBlockSize - split, which makes its byte number split the first of the
    // second block. In the CrLf case split 4 puts the CR at offset 59999 and the LF at 60000.
    store(repeat(28, kBlockSize - split) + text);
    // Screens pile up over the rounds of the loop, so the index of this viewing's first screen is
    // taken before it starts.
    const size_t first = term.screens.size();
    view();
    ASSERT_EQ(dos_error, 0);
    ASSERT_GT(term.screens.size(), first);
    EXPECT_EQ(text_rows(shot(first)), GetParam().rows);
  }
}

TEST_P(BlockBoundary, AnywhereOnALaterPage) {
  const std::string& text = GetParam().text;
  std::string page_one;
  for (int i = 0; i < 22; ++i) page_one += "p\n";
  for (size_t split = 0; split <= text.size(); ++split) {
    SCOPED_TRACE("boundary before byte " + std::to_string(split));
    // The filler stands after page one, whose 44 bytes are taken off its length, so the text
    // begins at kBlockSize - split as in the test above.
    store(text_bytes(page_one) + repeat(28, kBlockSize - page_one.size() - split) + text);
    const size_t first = term.screens.size();
    term.type({kPgDn});
    view();
    ASSERT_EQ(dos_error, 0);
    ASSERT_GT(term.screens.size(), first + 1);
    EXPECT_EQ(text_rows(shot(first + 1)), GetParam().rows);
  }
}

// A tab right after a full row 22 ends the page; the page after it starts
// at column 1, also when the tab is the last byte of a block.
TEST_F(ViewerTest, TabEndingAPageAtTheEndOfABlockLeavesTheNextPageAtColumn1) {
  std::string page_one;
  for (int i = 0; i < 21; ++i) page_one += "p\n";
  // The page is 21 * 2 + 80 + 1 = 123 bytes long, with the tab as its last byte.
  page_one += k80 + "\t";
  auto pages = [&](size_t filler) {
    store(repeat(28, filler) + page_one + "next\r\nline");
    const size_t first = term.screens.size();
    term.type({kPgDn});
    view();
    EXPECT_EQ(dos_error, 0);
    return std::vector<std::vector<std::string>>{page_rows(first), page_rows(first + 1)};
  };
  const auto away = pages(0);
  // The layout without a boundary nearby is checked by itself first; otherwise the comparisons
  // below would also pass if every placement were wrong in the same way.
  ASSERT_EQ(away[1], (std::vector<std::string>{"next", "line"}));
  const size_t tab_is_last_of_block = kBlockSize - page_one.size();
  // With 60000 - 123 = 59877 filler bytes the tab sits at offset 59999. The next two calls move it
  // to 59998 and to 60000, the first byte of the second block.
  EXPECT_EQ(pages(tab_is_last_of_block), away);
  EXPECT_EQ(pages(tab_is_last_of_block - 1), away);
  EXPECT_EQ(pages(tab_is_last_of_block + 1), away);
}

// These texts have rules that depend on what came just before: a CR, or a row filled to column 80.
// That state must outlive the change of block, as when split 2 of CrThen255 parts the CR from the
// byte 255 it turns into a blank.
INSTANTIATE_TEST_SUITE_P(
    Viewer, BlockBoundary,
    ::testing::Values(SplitCase{"CrLf", "abc\r\ndef\r\n", {"abc", "def"}},
                      SplitCase{"Lf", "abc\ndef\n", {"abc", "def"}},
                      SplitCase{"CrLfCrLf", "ab\r\n\r\ncd", {"ab", "", "cd"}},
                      SplitCase{"FullRowThenCrLf", k80 + "\r\nnext", {k80, "next"}},
                      SplitCase{"FullRowThenChar", k80 + "xyz", {k80, "xyz"}},
                      SplitCase{"FullRowThenTab", k80 + "\tt", {k80, "        t"}},
                      SplitCase{"CrThen255",
                                "a\r\xff"
                                "b",
                                {"a", " b"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace render_rules_test
}  // namespace zelmor::test

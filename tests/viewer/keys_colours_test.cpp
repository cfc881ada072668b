// The keys of a page (marking, colours, leaving), the header on colour and
// monochrome screens, the silent run to the marked page, and what the caller
// gets back.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace {

// Line i (from 1) of the test texts: "row i".
Bytes rows_text(int n, const std::string& eol = "\r\n") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "row " + std::to_string(i) + eol;
  return text_bytes(s);
}

// The rows expected on page p, provided each line takes one row: lines (p - 1) * 22 + 1 to p * 22,
// cut off at n. With n = 30, page 2 gives rows 23 to 30; a page past the end gives an empty list.
std::vector<std::string> rows_page(int n, int p) {
  std::vector<std::string> rows;
  for (int i = (p - 1) * 22 + 1; i <= n && i <= p * 22; ++i)
    rows.push_back("row " + std::to_string(i));
  return rows;
}

// Rows count from 1 and both ends are included. The ASSERT needs a function returning void and
// leaves only this helper at the first wrong cell: one bad range gives one message, and the
// calling test goes on.
void expect_rows_attr(const ScreenType& s, int first, int last, uint8_t attr) {
  for (int r = first; r <= last; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      ASSERT_EQ(s[r - 1][c].attribute, attr) << "row " << r << " column " << c + 1;
    }
  }
}

TEST_F(ViewerTest, ColourHeaderAndColours) {
  store(rows_text(3));
  view();
  const ScreenType& s = shot(0);
  EXPECT_EQ(screen_text(s, 1, 1, 14), "F1.TXT        ");
  EXPECT_EQ(screen_text(s, 1, 15, 46), "F1= Foreground    F2= Background");
  EXPECT_EQ(screen_text(s, 1, 50, 68), "   Enter= mark page");
  EXPECT_EQ(row_text(s, 2), std::string(63, ' ') + "(END)");  // one page: no "Page  1"
  expect_rows_attr(s, 1, 2, attribute(kWhite, kBlack));
  // The range goes down to row 25, one past the 22 text rows that start at row 3, so the text
  // colours must fill the bottom row as well.
  expect_rows_attr(s, 3, 25, attribute(kYellow, kBlue));
  EXPECT_EQ(fore, kYellow);
  EXPECT_EQ(back, kBlue);
}

// Blue, the background, is stepped over: the text never turns invisible.
TEST_F(ViewerTest, F1FifteenTimesStepsTheTextColourRoundToItsStart) {
  store(rows_text(3));
  // Sixteen colours less the blue of the background leave fifteen, so the fifteenth press is back
  // at yellow. In the loop below, k = 2 gives 0, k = 3 gives 2 and k = 15 gives 14.
  for (int i = 0; i < 15; ++i) term.type({kF1});
  view();
  // One screen stands before the first key and one follows each key, so shot(k) is the screen
  // after k presses.
  ASSERT_EQ(term.screens.size(), 16u);
  for (int k = 0; k <= 15; ++k) {
    SCOPED_TRACE(k);
    // Yellow (14), 15, 0, then 2 up to 14 again.
    const auto expected_fore = static_cast<uint8_t>(k < 3 ? (kYellow + k) % 16 : k - 1);
    expect_rows_attr(shot(k), 3, 25, attribute(expected_fore, kBlue));
    expect_rows_attr(shot(k), 1, 2, attribute(kWhite, kBlack));
    EXPECT_EQ(page_rows(k), rows_page(3, 1));
  }
  EXPECT_EQ(fore, kYellow);
}

TEST_F(ViewerTest, F2RecoloursTheHeaderUntilThePageNumberIsRedrawn) {
  store(rows_text(30));
  term.type({kF2, kPgDn});
  view();
  ASSERT_EQ(term.screens.size(), 3u);
  // F2 changes all 25 rows, header included, although the header was drawn in white on black.
  expect_rows_attr(shot(1), 1, 25, attribute(kYellow, kGreen));
  EXPECT_EQ(screen_text(shot(1), 1, 15, 46), "F1= Foreground    F2= Background");
  // Page 2: the number in white on black, the rest of the header as recoloured.
  const ScreenType& s = shot(2);
  EXPECT_EQ(page_label(s), "Page  2");
  // Columns 70 to 80 hold "Page", two blanks and room for five digits. The whole field is redrawn
  // in the header's colours, not just the digit in use.
  for (int c = 70; c <= 80; ++c) EXPECT_EQ(s[1][c - 1].attribute, attribute(kWhite, kBlack));
  // Columns 64 to 68 are where "(END)" stands, and it is redrawn together with the number. Column
  // 69, between the two fields, is left unchecked.
  for (int c = 64; c < 69; ++c) EXPECT_EQ(s[1][c - 1].attribute, attribute(kWhite, kBlack));
  for (int c = 1; c < 64; ++c) EXPECT_EQ(s[1][c - 1].attribute, attribute(kYellow, kGreen));
  expect_rows_attr(s, 1, 1, attribute(kYellow, kGreen));
  expect_rows_attr(s, 3, 25, attribute(kYellow, kGreen));
  EXPECT_EQ(page_rows(2), rows_page(30, 2));
  EXPECT_EQ(back, kGreen);
}

TEST_F(ViewerTest, F2StepsTheBackgroundThroughSevenAndBackToBlack) {
  // Starting from 0 makes the background equal k % 8: k = 7 gives 7 and k = 8 gives 0 again.
  // Yellow is 14, outside that range, so no step meets the text colour.
  back = kBlack;
  store(rows_text(3));
  for (int i = 0; i < 8; ++i) term.type({kF2});
  view();
  ASSERT_EQ(term.screens.size(), 9u);
  for (int k = 0; k <= 8; ++k) {
    expect_rows_attr(shot(k), 3, 25, attribute(kYellow, static_cast<uint8_t>(k % 8)));
  }
  EXPECT_EQ(back, kBlack);
}

// The monochrome look is this screen's alone: the text's own colours, which
// other readers of a shared library chose, come back as they were.
TEST_F(ViewerTest, MonochromeShowsWhiteOnBlackWithoutColourKeysAndStoresNothing) {
  // Mode 7 is the monochrome text mode; it has to be set before view() for the header to be drawn
  // without the colour keys.
  term.set_video_mode(7);
  store(rows_text(3));
  term.type({kF1, kF2});
  view();
  // F1 and F2 are still taken from the script and each is followed by a screen, but neither
  // changes a colour.
  ASSERT_EQ(term.screens.size(), 3u);
  for (const ScreenType& s : term.screens) {
    EXPECT_EQ(screen_text(s, 1, 1, 49), "F1.TXT" + std::string(43, ' '));
    EXPECT_EQ(screen_text(s, 1, 50, 68), "   Enter= mark page");
    expect_rows_attr(s, 1, 25, attribute(kWhite, kBlack));
  }
  EXPECT_EQ(fore, kYellow);
  EXPECT_EQ(back, kBlue);
}

TEST_F(ViewerTest, EnterMarksTheShownPage) {
  store(rows_text(70));
  // Two PgDn lead to page 3, and the PgUp after Enter shows that paging on does not move the mark.
  // The screens are pages 1, 2, 3, 3 and 2.
  term.type({kPgDn, kPgDn, keys::kEnter, kPgUp});
  view();
  EXPECT_EQ(marked_page, 3);
  EXPECT_EQ(term.screens.size(), 5u);
  EXPECT_EQ(page_rows(3), rows_page(70, 3));  // Enter keeps the page
}

TEST_F(ViewerTest, EnterOnPageOneClearsAMark) {
  store(rows_text(70));
  marked_page = 3;
  // The viewing opens on marked page 3, so two PgUp are needed to reach page 1. A mark of 1 stands
  // for no mark, as the viewing then opens at the start anyway.
  term.type({kPgUp, kPgUp, keys::kEnter});
  view();
  EXPECT_EQ(marked_page, 1);
}

TEST_F(ViewerTest, SilentRunDrawsNothingBeforeTheMarkedPage) {
  store(rows_text(120));
  marked_page = 4;
  // Page 3 was laid out on the way to page 4 but not drawn. PgUp can show it only if the silent
  // run recorded where it starts.
  term.type({kPgUp});
  view();
  ASSERT_EQ(term.screens.size(), 2u);
  EXPECT_EQ(page_rows(0), rows_page(120, 4));
  EXPECT_EQ(page_label(shot(0)), "Page  4");
  EXPECT_EQ(page_rows(1), rows_page(120, 3));
  EXPECT_EQ(marked_page, 4);
}

// Page 2 begins with the rest of a line that overflowed row 22, in column 2.
TEST_F(ViewerTest, MarkedPageBeyondTheEndShowsTheLastPageAsPgDnWould) {
  std::string text;
  // These 21 lines leave row 22 for the 81 x's, one more than its 80 columns. Page 1 is thus
  // complete in the middle of a line, and page 2 starts at column 2.
  for (int i = 1; i <= 21; ++i) text += "row " + std::to_string(i) + "\r\n";
  text += std::string(81, 'x') + "yz\r\nlast\r\n";
  store(text_bytes(text));
  term.type({kPgDn});
  view();
  ASSERT_EQ(term.screens.size(), 2u);
  const std::vector<std::string> last_page = page_rows(1);
  ASSERT_EQ(last_page, (std::vector<std::string>{" yz", "last"}));

  marked_page = 30000;
  // The screens of both viewings collect in one list, so the second viewing's first screen is at
  // this index. No keys are left, so that viewing draws just the one page.
  const size_t first = term.screens.size();
  view();
  ASSERT_EQ(term.screens.size(), first + 1);
  EXPECT_EQ(text_rows(shot(first)), last_page);
  EXPECT_EQ(page_label(shot(first)), "Page  2");
  // A mark past the end is not pulled back to the last page shown; the caller gets its own value
  // again.
  EXPECT_EQ(marked_page, 30000);
  EXPECT_EQ(dos_error, 0);
}

TEST_F(ViewerTest, WithoutPageNumbersRowTwoStaysEmpty) {
  store(rows_text(30));
  term.type({kPgDn});
  view(/*cursor_change=*/false, /*page_numbers_wanted=*/false);
  ASSERT_EQ(term.screens.size(), 2u);
  // Page 2 is the last page, yet neither its number nor "(END)" appears: the flag governs the
  // whole row.
  EXPECT_EQ(row_text(shot(1), 2), "");
  EXPECT_EQ(page_rows(1), rows_page(30, 2));
}

struct LeaveCase {
  const char* name;
  keys::KeyEvent key;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << c.name;
}

class LeaveKeys : public ViewerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveKeys, LeaveAtOnceWithTheWindowWholeAndTheCursorBack) {
  store(rows_text(30));
  // The PgDn is there to be left over: one key remaining shows that nothing was read after the
  // leaving key.
  term.type({GetParam().key, kPgDn});
  view(/*cursor_change=*/true);
  EXPECT_EQ(dos_error, 0);
  EXPECT_EQ(term.keys_left(), 1u);
  ASSERT_EQ(term.cursors.size(), 1u);
  EXPECT_FALSE(term.cursors[0].visible);
  EXPECT_TRUE(console.cursor_visible());
  EXPECT_EQ(text_rows(console.total_screen()), std::vector<std::string>{});
  // (1, 1) is relative to the current window, so Q lands in the screen's top left cell only if the
  // window has been set back to the whole screen.
  console.GotoXY(1, 1);
  console.Write("Q");
  EXPECT_EQ(console.total_screen()[0][0].cp437, 'Q');
}

INSTANTIATE_TEST_SUITE_P(Viewer, LeaveKeys,
                         ::testing::Values(LeaveCase{"Escape", keys::kEscape},
                                           LeaveCase{"AltX", kAltX}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, CursorLeftAloneWithoutCursorChange) {
  store(rows_text(3));
  // Hidden beforehand, because a cursor that was already visible could not show whether the viewer
  // had switched it on when leaving.
  console.cursor(false);
  view(/*cursor_change=*/false);
  EXPECT_FALSE(console.cursor_visible());
}

}  // namespace
}  // namespace zelmor::test

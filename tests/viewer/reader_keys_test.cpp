// The reader's keys beyond PgUp and PgDn: each key sequence and the page it
// ends on, the ':' page prompt, and the keys that leave.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace reader_keys_test {
namespace {

constexpr keys::KeyEvent kUp = keys::extended(keys::kUp);
constexpr keys::KeyEvent kDown = keys::extended(keys::kDown);
constexpr keys::KeyEvent kHome = keys::extended(keys::kHome);
constexpr keys::KeyEvent kEnd = keys::extended(keys::kEnd);
constexpr keys::KeyEvent kEnter = keys::kEnter;
constexpr keys::KeyEvent kEscape = keys::kEscape;
constexpr keys::KeyEvent kBackspace = keys::kBackspace;

// 100 lines "row i": pages 1..5 of 22 rows, page 5 from row 89.
Bytes hundred_rows() {
  std::string s;
  for (int i = 1; i <= 100; ++i) s += "row " + std::to_string(i) + "\r\n";
  return text_bytes(s);
}

// Two suites share this type: EndOnPage checks page and stayed, while PromptGivenUp reads only
// name and keys, so its rows fill page with 0.
struct KeyCase {
  const char* name;
  std::vector<keys::KeyEvent> keys;
  int page;             // the page shown when the keys are used up
  bool stayed = false;  // no key left page 1: row 2 shows no page number yet
};

class ReaderKeys : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

// Queues the whole key sequence before view() runs and judges the last screen recorded, the one on
// show when the viewer waits again with no key left.
TEST_P(ReaderKeys, EndOnPage) {
  const KeyCase& c = GetParam();
  store(hundred_rows());
  for (const keys::KeyEvent key : c.keys) term.type({key});
  view();
  const ScreenType& last = term.screens.back();
  const int page = c.page;
  // Text begins on screen row 3 and a page holds 22 rows, so page 3 must start with row (3 - 1) *
  // 22 + 1 = 45.
  EXPECT_EQ(row_text(last, 3), "row " + std::to_string((page - 1) * 22 + 1));
  EXPECT_EQ(page_label(last), c.stayed ? "" : "Page  " + std::to_string(page));
  EXPECT_EQ(row_text(last, 25), "");  // no prompt left over
  EXPECT_EQ(dos_error, 0);
  // The Enter that closes a ':' prompt must not also mark the page: ColonThree ends on page 3 with
  // the mark still 1, whereas Enter outside a prompt sets it.
  EXPECT_EQ(marked_page, 1);
}

// Page numbers out of range end on the nearest page: 0 gives page 1, 99 gives page 5, and so does
// a run of nines too long for a 32-bit integer. An empty number stays on the current page. Inside
// the prompt keys lose their usual meaning: in ColonOnlyDigits 'x' and 'G' are dropped and only
// the 4 counts.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderKeys,
    ::testing::Values(
        KeyCase{"Space", {' '}, 2}, KeyCase{"Down", {kDown}, 2}, KeyCase{"PgDn", {kPgDn}, 2},
        KeyCase{"SpaceSpaceB", {' ', ' ', 'b'}, 2}, KeyCase{"SpaceUp", {' ', kUp}, 1},
        KeyCase{"BOnFirstPage", {' ', 'b', 'b'}, 1}, KeyCase{"End", {kEnd}, 5},
        KeyCase{"BigG", {'G'}, 5}, KeyCase{"EndThenSpace", {kEnd, ' '}, 5},
        KeyCase{"EndThenPgUp", {kEnd, kPgUp}, 4}, KeyCase{"EndThenHome", {kEnd, kHome}, 1},
        KeyCase{"EndThenG", {'G', 'g'}, 1}, KeyCase{"HomeOnFirst", {' ', kHome, kHome}, 1},
        KeyCase{"ColonThree", {':', '3', kEnter}, 3},
        KeyCase{"ColonBeyondEnd", {':', '9', '9', kEnter}, 5},
        KeyCase{
            "ColonHuge", {':', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', kEnter}, 5},
        KeyCase{"ColonBack", {kEnd, ':', '2', kEnter}, 2},
        KeyCase{"ColonZero", {' ', ':', '0', kEnter}, 1},
        KeyCase{"ColonEscape", {':', '3', kEscape}, 1, true},
        KeyCase{"ColonCtrlC", {':', '3', 3}, 1, true}, KeyCase{"ColonEmpty", {' ', ':', kEnter}, 2},
        KeyCase{"ColonOnlyDigits", {':', 'x', '4', 'G', kEnter}, 4},
        KeyCase{"ColonBackspace", {':', '3', '4', kBackspace, kEnter}, 3},
        KeyCase{"ColonThenPgUp", {':', '4', kEnter, kPgUp, kPgUp}, 2}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// A prompt that comes to nothing leaves the screen exactly as it was before
// its key: row 25 is put back and row 2 is not drawn again (no page number
// on page 1 yet; after F2 the header keeps the text colours).
class PromptGivenUp : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PromptGivenUp, LeavesTheScreenAsItWas) {
  const KeyCase& c = GetParam();
  store(hundred_rows());
  for (const std::vector<keys::KeyEvent>& before :
       {std::vector<keys::KeyEvent>{}, {kF2}, {kPgDn}, {kPgDn, kF2}}) {
    SCOPED_TRACE(before.size());
    // Each starting state is a new viewing, and the index used below counts screens from its first
    // one.
    term.screens.clear();
    for (const keys::KeyEvent key : before) term.type({key});
    for (const keys::KeyEvent key : c.keys) term.type({key});
    view();
    // Screen 0 is taken before any key, so screen k shows the state after k keys. With {kPgDn,
    // kF2} in front, shot(2) is the last screen without the prompt.
    const ScreenType& before_prompt = shot(before.size());
    const ScreenType& after = term.screens.back();
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        EXPECT_EQ(after[r - 1][column - 1], before_prompt[r - 1][column - 1])
            << "row " << r << ", column " << column;
      }
    }
  }
}

// The two Enter rows confirm an empty prompt. SlashEnter comes to nothing only because no search
// has been made yet; after one, an empty '/' prompt repeats it.
INSTANTIATE_TEST_SUITE_P(Table, PromptGivenUp,
                         ::testing::Values(KeyCase{"ColonEscape", {':', '3', kEscape}, 0},
                                           KeyCase{"ColonEnter", {':', kEnter}, 0},
                                           KeyCase{"SlashEscape", {'/', 'r', kEscape}, 0},
                                           KeyCase{"SlashEnter", {'/', kEnter}, 0}),
                         [](const ::testing::TestParamInfo<KeyCase>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(ViewerTest, EndShowsEachPageNumberOnTheWay) {
  store(hundred_rows());
  term.type({kEnd});
  view();
  ASSERT_EQ(term.screens.size(), 2u);  // no key wait on the pages passed
  EXPECT_EQ(page_label(shot(1)), "Page  5");
  EXPECT_EQ(row_text(shot(1), 3), "row 89");
  // Page 5 holds the last 12 lines, 89 to 100, so row 100 is its 12th text row, on screen row 2 +
  // 12 = 14.
  EXPECT_EQ(row_text(shot(1), 14), "row 100");
}

TEST_F(ViewerTest, PagePromptShowsTheDigitsOnRow25) {
  store(hundred_rows());
  term.type({':', '1', '2', kBackspace, '4', kEnter});
  view();
  // shot(n) is the screen after n keys, so the checks follow the typing step by step; the
  // backspace turns 12 into 1 and the 4 makes it 14.
  EXPECT_EQ(row_text(shot(1), 25), ":");
  EXPECT_EQ(row_text(shot(2), 25), ":1");
  EXPECT_EQ(row_text(shot(3), 25), ":12");
  EXPECT_EQ(row_text(shot(4), 25), ":1");
  EXPECT_EQ(row_text(shot(5), 25), ":14");
  EXPECT_EQ(page_label(shot(6)), "Page  5");  // page 14 is past the end
}

TEST_F(ViewerTest, EnterAloneStillMarksThePage) {
  store(hundred_rows());
  term.type({' ', kEnter, 'G', kEnter, kHome});
  view();
  // Enter was pressed on page 2 and again on page 5: the later mark replaces the earlier one, and
  // going Home afterwards does not move it.
  EXPECT_EQ(marked_page, 5);
  EXPECT_EQ(row_text(term.screens.back(), 3), "row 1");
}

struct LeaveCase {
  const char* name;
  keys::KeyEvent key;
};

class ReaderLeaves : public ViewerTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ReaderLeaves, LeavesAtOnce) {
  store(hundred_rows());
  term.type({' ', GetParam().key});
  view();
  // The count includes a wait made after the queue has run out, so a key that failed to leave
  // would give 3.
  EXPECT_EQ(term.keys_read, 2u);  // no key read after it
  EXPECT_EQ(term.screens.size(), 2u);
  EXPECT_EQ(dos_error, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReaderLeaves,
                         ::testing::Values(LeaveCase{"Escape", kEscape}, LeaveCase{"AltX", kAltX},
                                           LeaveCase{"q", 'q'}, LeaveCase{"CtrlC", 3}),
                         [](const ::testing::TestParamInfo<LeaveCase>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(ViewerTest, MarkedPageStillOpensThePageAfterTheNewKeys) {
  store(hundred_rows());
  // Opening on page 3 must still leave the way back open: 'b' reaches page 2, which this viewing
  // has not shown, and 'G' then goes on to page 5.
  marked_page = 3;
  term.type({'b', 'G'});
  view();
  EXPECT_EQ(row_text(shot(0), 3), "row 45");
  EXPECT_EQ(row_text(shot(1), 3), "row 23");
  EXPECT_EQ(row_text(shot(2), 3), "row 89");
}

}  // namespace
}  // namespace reader_keys_test
}  // namespace zelmor::test

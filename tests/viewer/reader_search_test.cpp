// Search in the reader: the '/' prompt on row 25, the page that holds the
// next (n) or previous (N) match, every match on it in reverse video, "not
// found", matches across a block boundary and in a UTF-8 text, and a
// viewing opened on its first match.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace reader_search_test {
namespace {

constexpr keys::KeyEvent kEnter = keys::kEnter;
constexpr keys::KeyEvent kEscape = keys::kEscape;
constexpr keys::KeyEvent kBackspace = keys::kBackspace;

// The fixture's colours, yellow on blue, in reverse video.
constexpr uint8_t kNormal = attribute(kYellow, kBlue);
constexpr uint8_t kReversed = attribute(kBlue, kBrown);
constexpr uint8_t kStandingOut = attribute(kLightBlue, kBrown);  // the match n or N reached

// 100 lines "row i", with words put into chosen lines.
Bytes rows_with(const std::map<int, std::string>& words) {
  std::string s;
  for (int i = 1; i <= 100; ++i) {
    s += "row " + std::to_string(i);
    if (auto it = words.find(i); it != words.end()) s += " " + it->second;
    s += "\r\n";
  }
  return text_bytes(s);
}

// Columns (from 1) of the reversed cells of a screen row.
std::vector<int> reversed_columns(const ScreenType& screen, int row) {
  std::vector<int> columns;
  for (int c = 0; c < kScreenColumns; ++c) {
    const uint8_t a = screen[row - 1][c].attribute;
    if (a == kReversed || a == kStandingOut) columns.push_back(c + 1);
  }
  return columns;
}

// Columns (from 1) of the cells of the match reached, on a screen row.
std::vector<int> standing_out_columns(const ScreenType& screen, int row) {
  std::vector<int> columns;
  for (int c = 0; c < kScreenColumns; ++c) {
    if (screen[row - 1][c].attribute == kStandingOut) columns.push_back(c + 1);
  }
  return columns;
}

int reversed_cells(const ScreenType& screen) {
  int n = 0;
  for (int r = 3; r <= kScreenRows; ++r) n += static_cast<int>(reversed_columns(screen, r).size());
  return n;
}

std::vector<int> columns(int first, int count) {
  std::vector<int> c;
  for (int i = 0; i < count; ++i) c.push_back(first + i);
  return c;
}

class ReaderSearch : public ViewerTest {
 protected:
  void search(const std::string& typed) {
    term.type({'/'});
    term.type_text(typed);
    term.type({kEnter});
  }
  const ScreenType& last() const { return term.screens.back(); }
};

TEST_F(ReaderSearch, FindsTheNextMatchIgnoringCaseAndReversesEveryMatchOnItsPage) {
  // Line 30 is on page 2 (text row 8, screen row 10); lines 70 on page 4.
  store(rows_with({{30, "a Needle"}, {70, "needle and NEEDLE"}}));
  search("nEEdle");
  view();
  const ScreenType& page2 = last();
  EXPECT_EQ(page_label(page2), "Page  2");
  EXPECT_EQ(row_text(page2, 10), "row 30 a Needle");
  EXPECT_EQ(reversed_columns(page2, 10), columns(10, 6));
  EXPECT_EQ(reversed_cells(page2), 6);
  EXPECT_EQ(page2[9][8].attribute, kNormal);
  EXPECT_EQ(row_text(page2, 25), "");
}

TEST_F(ReaderSearch, NGoesOnAndBigNGoesBack) {
  store(rows_with({{5, "needle"}, {30, "needle"}, {70, "needle and NEEDLE"}}));
  search("needle");
  term.type({'n', 'n', 'n', 'N', 'N', 'N', 'N'});
  view();
  // Each wait after Enter: the page, the reversed cells on it.
  const size_t first = term.screens.size() - 8;
  const std::vector<std::pair<int, int>> expected = {
      {1, 6},   // from the top of page 1: line 5
      {2, 6},   // n: line 30
      {4, 12},  // n: line 70, both matches shown
      {4, 12},  // n: the second match of line 70, same page
      {4, 12},  // N: the first match of line 70
      {2, 6},   // N: line 30
      {1, 6},   // N: line 5
      {1, 6}};  // N: none before it: "not found"
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const ScreenType& s = shot(first + i);
    const int page = expected[i].first;
    EXPECT_EQ(row_text(s, 3), "row " + std::to_string((page - 1) * 22 + 1));
    EXPECT_EQ(reversed_cells(s), expected[i].second);
  }
  EXPECT_EQ(row_text(shot(first + 6), 25), "");
  EXPECT_EQ(row_text(shot(first + 7), 25), "not found");
  // On the page of line 70 (screen row 6) n reaches the second match before
  // the page turns, and N comes back to the first: the one reached stands out.
  EXPECT_EQ(standing_out_columns(shot(first + 2), 6), columns(8, 6));
  EXPECT_EQ(standing_out_columns(shot(first + 3), 6), columns(19, 6));
  EXPECT_EQ(standing_out_columns(shot(first + 4), 6), columns(8, 6));
}

TEST_F(ReaderSearch, NotFoundLeavesThePageAndSaysSoOnRow25) {
  store(rows_with({{30, "needle"}}));
  term.type({' '});
  search("haystack");
  view();
  EXPECT_EQ(row_text(last(), 3), "row 23");
  EXPECT_EQ(page_label(last()), "Page  2");
  EXPECT_EQ(row_text(last(), 25), "not found");
  EXPECT_EQ(reversed_cells(last()), 0);
}

TEST_F(ReaderSearch, SearchStartsAtTheTopOfThePageOnScreen) {
  store(rows_with({{5, "needle"}, {30, "needle"}}));
  term.type({' '});
  search("needle");
  term.type({' '});
  search("needle");
  view();
  const auto found = std::find_if(term.screens.begin(), term.screens.end(),
                                  [](const ScreenType& s) { return reversed_cells(s) > 0; });
  ASSERT_NE(found, term.screens.end());
  EXPECT_EQ(row_text(*found, 3), "row 23");  // line 30's page, not line 5's
  EXPECT_EQ(row_text(last(), 3), "row 45");
  EXPECT_EQ(row_text(last(), 25), "not found");  // nothing from page 3 on
}

TEST_F(ReaderSearch, PromptShowsTheTextAsTypedAndEscapeCancels) {
  store(rows_with({{30, "needle"}}));
  term.type({'/', 'n', 'x', kBackspace, 'E', kEscape});
  view();
  EXPECT_EQ(row_text(shot(1), 25), "/");
  EXPECT_EQ(row_text(shot(2), 25), "/n");
  EXPECT_EQ(row_text(shot(3), 25), "/nx");
  EXPECT_EQ(row_text(shot(4), 25), "/n");
  EXPECT_EQ(row_text(shot(5), 25), "/nE");
  EXPECT_EQ(row_text(last(), 25), "");
  EXPECT_EQ(row_text(last(), 3), "row 1");
  EXPECT_EQ(term.keys_read, 7u);  // the viewer went on waiting after Escape
}

// As n does: the match after the one found last.
TEST_F(ReaderSearch, EnterAloneRepeatsTheLastSearch) {
  store(rows_with({{30, "needle"}, {70, "needle"}}));
  search("needle");
  term.type({'/', kEnter});
  term.type({'/', kEnter});
  view();
  EXPECT_EQ(row_text(last(), 3), "row 67");
  EXPECT_EQ(reversed_cells(last()), 6);
  EXPECT_EQ(row_text(last(), 25), "not found");
}

TEST_F(ReaderSearch, AccentedCapitalsOfCodePage437) {
  store(rows_with({{40,
                    "L'\x90T\x90 \x9A"
                    "BER"}}));  // L'ÉTÉ ÜBER
  search(
      "\x82t\x82 \x81"
      "ber");  // été über
  view();
  EXPECT_EQ(row_text(last(), 3), "row 23");
  EXPECT_EQ(reversed_columns(last(), 20), columns(10, 8));
}

TEST_F(ReaderSearch, Utf8TextMatchedFromTypedCodePage437) {
  std::string s = "\xEF\xBB\xBF";
  for (int i = 1; i <= 60; ++i) s += "l\xC3\xADnea " + std::to_string(i) + "\r\n";
  s += "\xC3\x89T\xC3\x89 caf\xC3\x89\r\n";  // ÉTÉ cafÉ on line 61, page 3
  store(text_bytes(s));
  search("\x82t\x82");  // été
  view();
  EXPECT_EQ(page_label(last()), "Page  3");
  EXPECT_EQ(row_chars(last(), 19), "\xC3\x89T\xC3\x89 caf\xC3\x89");
  EXPECT_EQ(reversed_columns(last(), 19), columns(1, 3));
}

// A text of numbered lines longer than two blocks with a word laid across
// each boundary.
Bytes across_blocks(const std::string& word, std::vector<int64_t>& at) {
  std::string s;
  for (int i = 1; s.size() < 2 * kBlockSize + 5000; ++i) s += "line " + std::to_string(i) + "\r\n";
  for (int64_t boundary : {int64_t{kBlockSize}, int64_t{2} * kBlockSize}) {
    const int64_t start = boundary - 3;
    s.replace(static_cast<size_t>(start), word.size(), word);
    at.push_back(start);
  }
  return text_bytes(s);
}

TEST_F(ReaderSearch, MatchSplitAcrossTwoBlocksIsFoundAndShown) {
  std::vector<int64_t> at;
  store_in_container(across_blocks("SPLIT", at));
  search("split");
  term.type({'n', 'N'});
  view();
  const size_t n = term.screens.size();
  for (const size_t i : {n - 3, n - 2, n - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reversed_cells(shot(i)), 5);
  }
  EXPECT_NE(page_label(shot(n - 3)), page_label(shot(n - 2)));
  EXPECT_EQ(page_label(shot(n - 3)), page_label(shot(n - 1)));
  EXPECT_EQ(dos_error, 0);
}

TEST_F(ReaderSearch, PagingOnAfterASearchFindsTheSamePages) {
  std::vector<int64_t> at;
  const Bytes text = across_blocks("SPLIT", at);
  store(text);
  search("split");
  term.type({keys::extended(keys::kPgDn)});
  view();
  const ScreenType after_search = last();
  const std::string label = page_label(term.screens[term.screens.size() - 2]);
  // The same page reached by the marked page's silent run.
  marked_page = static_cast<uint16_t>(std::stoi(label.substr(6)) + 1);
  term.screens.clear();
  view();
  EXPECT_EQ(text_rows(term.screens.front()), text_rows(after_search));
}

TEST_F(ReaderSearch, OpensOnTheFirstPageWithAMatchWithTheSearchActive) {
  store(rows_with({{30, "needle"}, {70, "needle"}}));
  initial_search = "NEEDLE";
  marked_page = 5;  // the search wins over the marked page
  term.type({'n'});
  view();
  ASSERT_EQ(term.screens.size(), 2u);
  EXPECT_EQ(row_text(shot(0), 3), "row 23");
  EXPECT_EQ(page_label(shot(0)), "Page  2");
  EXPECT_EQ(reversed_cells(shot(0)), 6);
  EXPECT_EQ(row_text(shot(1), 3), "row 67");
  EXPECT_EQ(marked_page, 5);
}

TEST_F(ReaderSearch, OpeningSearchThatFindsNothingShowsPageOne) {
  store(rows_with({}));
  initial_search = "needle";
  view();
  EXPECT_EQ(row_text(shot(0), 3), "row 1");
  EXPECT_EQ(row_text(shot(0), 25), "not found");
}

TEST_F(ReaderSearch, ColourKeysKeepTheMatchesReversed) {
  store(rows_with({{3, "needle"}}));
  search("needle");
  term.type({kF1});
  view();
  EXPECT_EQ(reversed_columns(term.screens[term.screens.size() - 2], 5), columns(7, 6));
  // yellow + 1 = white; the match reached stands out, bright
  const uint8_t reversed_after_f1 = attribute(kLightBlue, kWhite & 7);
  EXPECT_EQ(last()[4][6].attribute, reversed_after_f1);
  EXPECT_EQ(last()[4][5].attribute, attribute(kWhite, kBlue));
}

}  // namespace
}  // namespace reader_search_test
}  // namespace zelmor::test

// Pages reached through starts the page table kept (a second End, a page
// number typed again, a match on a page seen before) show exactly what the
// same page showed when it was first found by paging through the text,
// including pages whose first row starts past column 1; and a change of
// encoding forgets the starts laid out in the other one.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace known_pages_test {
namespace {

constexpr keys::KeyEvent kHome = keys::extended(keys::kHome);
constexpr keys::KeyEvent kEnd = keys::extended(keys::kEnd);
constexpr keys::KeyEvent kEnter = keys::kEnter;

// Rows of varied length that wrap, tabs at row ends and UTF-8 letters, so
// that pages start at columns 1..8 and lay out differently in each
// encoding; about 25 pages, across a block boundary.
Bytes wrapped_text() {
  std::string s;
  for (int i = 0; s.size() < 75000; ++i) {
    s += std::string(static_cast<size_t>(40 + (i * 37) % 130), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) s += "\t";
    if (i % 4 == 0) s += "\xC3\xA9\xE6\xBC\xA2";
    if (i % 5 != 0) s += "\r\n";
    if (i % 50 == 7) s += "needle";
  }
  return text_bytes(s);
}

class KnownPages : public ViewerTest {
 protected:
  void SetUp() override { store(wrapped_text()); }

  // The screen of the page the keys end on.
  ScreenType screen_after(const std::vector<keys::KeyEvent>& keys) {
    for (const keys::KeyEvent key : keys) term.type({key});
    view();
    EXPECT_EQ(dos_error, 0);
    return term.screens.back();
  }

  void expect_same_page(const std::vector<keys::KeyEvent>& found,
                        const std::vector<keys::KeyEvent>& known) {
    const ScreenType first = screen_after(found);
    const ScreenType again = screen_after(known);
    EXPECT_EQ(text_chars(again), text_chars(first));
    EXPECT_EQ(page_label(again), page_label(first));
  }
};

TEST_F(KnownPages, SecondEndShowsTheLastPageAsTheFirstDid) {
  expect_same_page({kEnd}, {kEnd, kHome, kEnd});
  EXPECT_NE(page_label(term.screens.back()), "Page  1");
}

TEST_F(KnownPages, TypedPageNumbersShowThePagesAsPagingDid) {
  for (const keys::KeyEvent digit : {'7', '9'}) {
    expect_same_page({':', '1', digit, kEnter}, {kEnd, kHome, ':', '1', digit, kEnter});
    expect_same_page({':', '1', digit, kEnter},
                     {':', '2', '2', kEnter, kHome, ':', '1', digit, kEnter});
  }
}

TEST_F(KnownPages, PageNumberBeyondTheKnownPagesGoesOnFromTheLastKnown) {
  expect_same_page({':', '2', '0', kEnter}, {':', '9', kEnter, kHome, ':', '2', '0', kEnter});
}

TEST_F(KnownPages, SearchLandsOnAKnownPageAsOnAFoundOne) {
  std::vector<keys::KeyEvent> search{'/'};
  for (const char c : std::string("needle")) search.push_back(static_cast<uint8_t>(c));
  search.push_back(kEnter);
  std::vector<keys::KeyEvent> found = search;
  found.insert(found.end(), {'n', 'n'});
  std::vector<keys::KeyEvent> known{kEnd, kHome};
  known.insert(known.end(), found.begin(), found.end());
  expect_same_page(found, known);
}

TEST_F(KnownPages, ChangingTheEncodingForgetsTheStartsOfLaterPages) {
  const ScreenType utf8_end = screen_after({kF3, kEnd});
  const ScreenType after_cp437_end = screen_after({kEnd, kHome, kF3, kEnd});
  EXPECT_EQ(text_chars(after_cp437_end), text_chars(utf8_end));
  EXPECT_EQ(page_label(after_cp437_end), page_label(utf8_end));
}

}  // namespace
}  // namespace known_pages_test
}  // namespace zelmor::test

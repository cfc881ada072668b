// The library search in the catalogue: the next entry after the highlight,
// wrapping, by name, description or stored text; the count on row 25; an
// empty prompt repeating the search; "not found"; Enter opening the reader
// on the match.
#include "catalogue_fixture.h"
#include "platform/console/keys.h"

namespace zelmor::test {
namespace {

constexpr uint8_t kHighlight = attribute(kBlack, kLightGray);

void type(CatalogueFixture& f, std::initializer_list<keys::KeyEvent> keys) {
  for (auto k : keys) f.terminal.type({k});
}

void search(CatalogueFixture& f, const std::string& text) {
  type(f, {'/'});
  f.terminal.type_text(text);
  type(f, {keys::kEnter});
}

std::string row25(const ScreenType& s) {
  std::string text = screen_text(s, 25);
  return text.erase(text.find_last_not_of(' ') + 1);
}

std::string indicator(const ScreenType& s) {
  std::string text = screen_text(s, 13, 20, 30);
  return text.substr(0, text.find(' ', 3));
}

int highlighted_line(const ScreenType& s) {
  for (int r = 14; r <= 24; ++r) {
    if (s[r - 1][29].attribute == kHighlight) return r - 13;
  }
  return 0;
}

TEST(CatalogueSearch, NextEntryByNameOrDescriptionWrappingWithTheCount) {
  CatalogueFixture f;
  std::vector<Entry> entries = numbered_entries(30);
  entries[4].description = "a Zebra here";
  entries[19].name = "ZEBRA.TXT";
  f.store(entries);
  search(f, "zebra");
  type(f, {'/', keys::kEnter});  // repeats
  type(f, {'/', keys::kEnter});  // wraps round
  f.run_catalogue();
  // The waits after each search: selector, prompt "/", "z".."a", then Enter.
  const std::vector<ScreenType>& shots = f.terminal.screens;
  const ScreenType& first = shots.at(7);
  EXPECT_EQ(indicator(first), "pg 1/3");
  EXPECT_EQ(highlighted_line(first), 5);
  EXPECT_EQ(row25(first), "2 entries hold zebra");
  const ScreenType& second = shots.at(9);
  EXPECT_EQ(indicator(second), "pg 2/3");
  EXPECT_EQ(highlighted_line(second), 9);
  const ScreenType& third = shots.at(11);
  EXPECT_EQ(indicator(third), "pg 1/3");
  EXPECT_EQ(highlighted_line(third), 5);
  EXPECT_EQ(f.ended_with, 0);
}

TEST(CatalogueSearch, NotFoundKeepsTheHighlight) {
  CatalogueFixture f;
  f.store(numbered_entries(5));
  type(f, {keys::extended(keys::kDown)});
  search(f, "no such words");
  f.run_catalogue();
  const ScreenType& last = f.terminal.screens.back();
  EXPECT_EQ(row25(last), "not found");
  EXPECT_EQ(highlighted_line(last), 2);
}

// Eight printable bytes of entry 7's stored text, found in no other.
TEST(CatalogueSearch, StoredTextFoundAndEnterOpensTheReaderOnTheMatch) {
  CatalogueFixture f;
  f.store(numbered_entries(9));
  const size_t start = 100 * (1 + 2 + 3 + 4 + 5 + 6);
  std::string word;
  for (size_t i = start + 50; i < start + 700 && word.size() < 8; ++i) {
    const uint8_t b = f.data[i];
    word = b >= 33 && b < 127 && b != '/' ? word + static_cast<char>(b) : std::string();
  }
  ASSERT_EQ(word.size(), 8u);
  search(f, word);
  type(f, {keys::kEnter});
  f.run_catalogue();
  const std::vector<ScreenType>& shots = f.terminal.screens;
  const ScreenType& found = shots.at(word.size() + 2);
  EXPECT_EQ(highlighted_line(found), 7);
  EXPECT_EQ(row25(found), "1 entry holds " + word);
  const ScreenType& reader = shots.at(word.size() + 3);
  ASSERT_EQ(screen_text(reader, 1, 1, 7), "F07.TXT");
  int reversed = 0;
  for (int r = 3; r <= 25; ++r) {
    // The match the search reached stands out: reversed and bright.
    for (const auto& cell : reader[r - 1]) {
      reversed += cell.attribute == attribute(kDarkGray, kLightGray);
    }
  }
  EXPECT_GE(reversed, 8);
}

}  // namespace
}  // namespace zelmor::test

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

// Eight printable bytes of the stored text that starts at `start`.
std::string word_at(const CatalogueFixture& f, size_t start) {
  std::string word;
  for (size_t i = start + 50; i < start + 700 && word.size() < 8; ++i) {
    const uint8_t b = f.data[i];
    word = b >= 33 && b < 127 && b != '/' ? word + static_cast<char>(b) : std::string();
  }
  return word;
}

// The last reader screen of the run: its row 1 starts with a stored name.
const ScreenType* last_reader(const CatalogueFixture& f) {
  const ScreenType* found = nullptr;
  for (const ScreenType& s : f.terminal.screens) {
    if (screen_text(s, 1, 1, 2) == "F0") found = &s;
  }
  return found;
}

int reversed_cells(const ScreenType& s) {
  int reversed = 0;
  for (int r = 3; r <= 25; ++r) {
    for (const auto& cell : s[r - 1])
      reversed += cell.attribute == attribute(kDarkGray, kLightGray);
  }
  return reversed;
}

struct AfterSearch {
  const char* what;
  std::vector<keys::KeyEvent> keys;
  std::string reader;  // the name on the last reader's row 1
  bool on_match;       // else on its marked page, 4
};

class SearchForgotten : public ::testing::TestWithParam<AfterSearch> {};

// F02's stored text holds the word; every entry's marked page is 4. Only the
// Enter right after the search opens the reader on the match.
TEST_P(SearchForgotten, OnlyTheEnterRightAfterTheSearchGoesToTheMatch) {
  CatalogueFixture f;
  std::vector<Entry> entries = numbered_entries(3);
  const int32_t sizes[] = {30000, 20000, 25000};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].size = sizes[i];
    entries[i].marked_page = 4;
  }
  f.store(entries);
  const std::string word = word_at(f, 30000);
  ASSERT_EQ(word.size(), 8u);
  search(f, word);
  for (keys::KeyEvent k : GetParam().keys) f.terminal.type({k});
  f.run_catalogue();
  const ScreenType* reader = last_reader(f);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(screen_text(*reader, 1, 1, 7), GetParam().reader);
  EXPECT_NE(row25(*reader), "not found");
  if (GetParam().on_match) {
    EXPECT_GE(reversed_cells(*reader), 8);
  } else {
    EXPECT_EQ(screen_text(*reader, 2, 70, 76), "Page  4");
    EXPECT_EQ(reversed_cells(*reader), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, SearchForgotten,
    ::testing::Values(
        AfterSearch{"Enter", {keys::kEnter}, "F02.TXT", true},
        AfterSearch{"EnterAgain", {keys::kEnter, keys::kEscape, keys::kEnter}, "F02.TXT", false},
        AfterSearch{"MovedAway",
                    {keys::extended(keys::kDown), keys::extended(keys::kUp), keys::kEnter},
                    "F02.TXT",
                    false},
        // The sort puts F02 first; the line the search found now holds F03.
        AfterSearch{"Sorted", {'S', keys::extended(keys::kDown), keys::kEnter}, "F03.TXT", false}),
    [](const ::testing::TestParamInfo<AfterSearch>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace zelmor::test

// Removing and renaming from the catalogue, and sorts both ways: what row 25
// asks and says, what is written at once, and how a removal meets another
// run's edit of the same library (both stay).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "platform/console/keys.h"
#include "store/container.h"

namespace zelmor {
namespace entry_tending_test {
namespace {

using keys::extended;
using test::CatalogueFixture;
using Keys = std::vector<keys::KeyEvent>;

const keys::KeyEvent kDown = extended(keys::kDown), kDelete = extended(keys::kDelete),
                     kF8 = extended(keys::kF8), kF6 = extended(keys::kF6);

// Only queues the keys; they are read once run_catalogue starts, so each list must end by leaving
// the catalogue.
void type(CatalogueFixture& f, const Keys& keys) {
  for (auto k : keys) f.terminal.type({k});
}

// Entries count from 1. Stored names are padded with blanks, which are cut here; for an all-blank
// name find_last_not_of gives npos, npos + 1 is 0, and the whole name is erased.
std::vector<std::string> names_on_disk(const CatalogueFixture& f) {
  const file_record_type r = f.record_on_disk();
  std::vector<std::string> names;
  for (int k = 1; k <= count_files(r); ++k) {
    std::string name = r[k].name.str();
    names.push_back(name.erase(name.find_last_not_of(' ') + 1));
  }
  return names;
}

// Another run of the same library: reads it now, changes entry k's
// description and writes when told.
struct OtherRun {
  Container lib{"LIB.EXE", 4096};
  // The record is read here, so construct this after the fixture has stored its entries and before
  // the change it is to compete with.
  OtherRun() { lib.read_or_end_run(); }
  // k is the entry's place in the record this run read, which may differ from its place on disk by
  // the time of the write.
  void describe(int k, const std::string& text) {
    lib.set_description(k, text);
    lib.write_changes_or_end_run();
  }
};

// Only y or Y removes; Enter counts as no. The closing 27 is the Escape that leaves the catalogue.
TEST(CatalogueRemove, AsksOnRow25AndRemovesOnlyOnY) {
  struct Case {
    const char* what;
    Keys keys;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"Delete, y", {kDown, kDelete, 'y', 27}, {"F01.TXT", "F03.TXT"}},
      {"F8, Y", {kDown, kF8, 'Y', 27}, {"F01.TXT", "F03.TXT"}},
      {"F8, n", {kDown, kF8, 'n', 27}, {"F01.TXT", "F02.TXT", "F03.TXT"}},
      {"Delete, Enter", {kDown, kDelete, 13, 27}, {"F01.TXT", "F02.TXT", "F03.TXT"}},
  };
  for (const Case& c : cases) {
    CatalogueFixture f;
    f.store(test::numbered_entries(3));
    type(f, c.keys);
    f.run_catalogue();
    EXPECT_EQ(names_on_disk(f), c.names) << c.what;
    EXPECT_EQ(f.ended_with, 0) << c.what;
    // A screen is kept at each wait for a key, counted from 0: shot 2 is taken after Down and the
    // removal key, while the question waits for its answer.
    const std::string prompt = screen_text(f.terminal.screens.at(2), 25);
    EXPECT_EQ(prompt.substr(0, prompt.find_last_not_of(' ') + 1),
              "Remove F02.TXT from the library? (y/n)")
        << c.what;
  }
}

TEST(CatalogueRemove, TheFreedSlotIsBlankAndTheHighlightStaysOnAnEntry) {
  CatalogueFixture f;
  std::vector<test::Entry> entries = test::numbered_entries(12);
  // The description and colour give the last slot contents that would show if the removal only
  // shortened the list.
  entries[11].description = "last";
  entries[11].text_colour = 4;
  f.store(entries);
  // Twelve entries take two pages, with F12 alone on the second, so removing it empties the page
  // being shown.
  type(f, {extended(keys::kPgDn), kDelete, 'y', 27});
  f.run_catalogue();
  EXPECT_EQ(names_on_disk(f).size(), 11u);
  EXPECT_EQ(f.record_on_disk()[12], blank_record()[12]);
  EXPECT_EQ(f.row(13, 20, 27), "pg 1/1  ") << "back on the only page left";
}

TEST(CatalogueRemove, RemovingTheLastEntryLeaves) {
  CatalogueFixture f;
  f.store(test::numbered_entries(1));
  type(f, {kDelete, 'y', 'x'});
  f.run_catalogue();
  EXPECT_TRUE(names_on_disk(f).empty());
  EXPECT_EQ(f.ended_with, 0);
  // The x must stay unread: with no entry left the catalogue leaves without waiting for another
  // key.
  EXPECT_EQ(f.terminal.keys_left(), 1u);
}

// One catalogue removes F01 while another run describes F03; whichever
// writes second merges, and both changes stay.
TEST(CatalogueRemove, AnotherRunsDescriptionEditStays) {
  // In the first round the other run writes while the question is open, so the catalogue writes
  // second. In the second round the other run writes after the removal, from a record it read
  // before it.
  for (const bool other_first : {true, false}) {
    CatalogueFixture f;
    f.store(test::numbered_entries(3));
    OtherRun other;
    if (other_first) {
      f.terminal.before_key[1] = [&] { other.describe(3, "theirs"); };  // before the y
    } else {
      f.terminal.before_key[2] = [&] { other.describe(3, "theirs"); };  // after the removal
    }
    type(f, {kDelete, 'y', 27});
    f.run_catalogue();
    EXPECT_EQ(names_on_disk(f), (std::vector<std::string>{"F02.TXT", "F03.TXT"})) << other_first;
    // F03 was entry 3 when the other run read the record and is entry 2 once F01 is gone; the
    // description has to follow the entry, not the number.
    EXPECT_EQ(f.record_on_disk()[2].description.str(), "theirs") << other_first;
  }
}

TEST(CatalogueRename, TheStoredNameIsEditedOnRow25) {
  CatalogueFixture f;
  f.store(test::numbered_entries(2));
  // The prompt opens with the old name in it, so three Backspaces take off TXT. The new ending is
  // typed in small letters and stored in capitals.
  type(f, {kF6, 8, 8, 8, 'd', 'o', 'c', 13, 27});
  f.console.cursor(false);  // as start-up leaves it
  f.run_catalogue();
  EXPECT_EQ(screen_text(f.terminal.screens.at(1), 25).substr(0, 18), "New name: F01.TXT ");
  EXPECT_EQ(names_on_disk(f), (std::vector<std::string>{"F01.DOC", "F02.TXT"}));
  // The cursor stands where the next character goes, and only while the prompt waits.
  const auto cursor_at = [&](size_t shot) {
    const CursorState& c = f.terminal.cursors.at(shot);
    return c.visible ? std::to_string(c.column) + "," + std::to_string(c.row) : "hidden";
  };
  EXPECT_EQ(cursor_at(0), "hidden");
  // "New name: " takes 10 columns and F01.TXT 7, so the next character goes to column 18; three
  // Backspaces later it is 15. Shot 7 is the wait for Enter, shot 8 the one after the prompt has
  // closed.
  EXPECT_EQ(cursor_at(1), "18,25");
  EXPECT_EQ(cursor_at(4), "15,25");
  EXPECT_EQ(cursor_at(7), "18,25");
  EXPECT_EQ(cursor_at(8), "hidden");
}

TEST(CatalogueRename, ARefusedNameSaysWhyAndChangesNothing) {
  struct Case {
    std::string typed;
    std::string says;
  };
  const Case cases[] = {
      {"f02.txt", "f02.txt: another entry has this name"},
      {"a.com", "a.com: the import never stores a name like this"},
      {"run me.bat", "run me.bat: the import never stores a name like this"},
  };
  for (const Case& c : cases) {
    CatalogueFixture f;
    f.store(test::numbered_entries(2));
    const file_record_type before = f.record_on_disk();
    type(f, {kF6});
    // Seven Backspaces clear F01.TXT, leaving the prompt empty for the name under test.
    for (int i = 0; i < 7; ++i) type(f, {8});
    f.terminal.type_text(c.typed);
    type(f, {13, 27});
    f.run_catalogue();
    EXPECT_EQ(f.record_on_disk(), before) << c.typed;
    // The last shot is the wait for the final Escape, after Enter was refused, when row 25 shows
    // the reason.
    const std::string row25 = screen_text(f.terminal.screens.back(), 25);
    EXPECT_EQ(row25.substr(0, c.says.size()), c.says) << c.typed;
  }
}

// Entries that tie keep their order when the sort is reversed: by size downwards F01 still stands
// before F04, where turning the ascending list round would put F04 first.
TEST(CatalogueSort, TheSameKeyAgainReversesAndAnyKeyBetweenStartsOver) {
  struct Case {
    const char* what;
    Keys keys;
    std::vector<std::string> names;
  };
  // Sizes 100..300, names F01..F03; F04 has F01's size and time.
  const Case cases[] = {
      {"n", {'n', 27}, {"F01.TXT", "F02.TXT", "F03.TXT", "F04.TXT"}},
      {"n n", {'n', 'n', 27}, {"F04.TXT", "F03.TXT", "F02.TXT", "F01.TXT"}},
      {"n n n", {'n', 'n', 'n', 27}, {"F01.TXT", "F02.TXT", "F03.TXT", "F04.TXT"}},
      {"n Down n", {'n', kDown, 'n', 27}, {"F01.TXT", "F02.TXT", "F03.TXT", "F04.TXT"}},
      {"s S", {'s', 'S', 27}, {"F03.TXT", "F02.TXT", "F01.TXT", "F04.TXT"}},
      {"n s s", {'n', 's', 's', 27}, {"F03.TXT", "F02.TXT", "F01.TXT", "F04.TXT"}},
      {"d d", {'d', 'd', 27}, {"F03.TXT", "F02.TXT", "F01.TXT", "F04.TXT"}},
  };
  for (const Case& c : cases) {
    std::vector<test::Entry> entries = test::numbered_entries(3);
    // Times rise with the sizes and names, so sorting by date gives the same order as sorting by
    // size, ties included.
    for (int i = 0; i < 3; ++i) entries[i].time = 1000 * (i + 1);
    entries.push_back(entries[0]);
    entries.back().name = "F04.TXT";
    CatalogueFixture f;
    f.store(entries);
    type(f, c.keys);
    f.run_catalogue();
    EXPECT_EQ(names_on_disk(f), c.names) << c.what;
  }
}

}  // namespace
}  // namespace entry_tending_test
}  // namespace zelmor

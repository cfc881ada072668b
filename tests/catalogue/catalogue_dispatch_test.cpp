// What the catalogue does with each command: paging, sorting and its record
// write, the description edit, viewing, exporting, and when Escape writes
// the record (only after a change, and never over a container that another
// run has changed meanwhile).
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "platform/console/keys.h"
#include "platform/files/io_result.h"

namespace zelmor {
namespace catalogue_dispatch_test {
namespace {

using keys::extended;
using test::CatalogueFixture;
using test::Entry;
using Keys = std::vector<keys::KeyEvent>;

// Keys without a character of their own arrive as extended events that carry a scan code. A bare
// letter or number in the scripts below is a plain key instead: 13 is Enter, 27 is Escape and 3 is
// Ctrl-C.
const keys::KeyEvent kUp = extended(72), kDown = extended(80), kPgUp = extended(73),
                     kPgDn = extended(81), kRight = extended(77), kF1 = extended(59);

// Adds to the script that the terminal plays back once run_catalogue() starts. Calls add up in
// order, and hooks may still be set after typing because no key has been read yet.
void type(CatalogueFixture& f, const Keys& keys) {
  for (auto k : keys) f.terminal.type({k});
}

void type_text(CatalogueFixture& f, const std::string& text) {
  f.terminal.type_text(text);
}

// The page indicator's text and the highlighted line of the final screen.
std::string indicator(const CatalogueFixture& f) {
  std::string text = f.row(13, 20, 30);
  // The search for a space starts at index 3 to pass over the one inside "pg 1/2", which is at
  // index 2. If no later space is found, substr keeps the whole text.
  return text.substr(0, text.find(' ', 3));
}

int highlighted_line(const CatalogueFixture& f) {
  for (int r = 14; r <= 24; ++r) {
    if (f.attr(30, r) == attribute(kBlack, kLightGray)) return r - 13;
  }
  return 0;
}

// `files` is the number of entries stored; `page` and `line` are what the final screen must show.
// With eleven lines to a page, 11 files fill one page, 12 put a single line on a second and 23 a
// single line on a third.
struct PagingCase {
  const char* what;
  int files;
  Keys keys;
  const char* page;
  int line;
};

// GoogleTest finds this function through the namespace of the argument's type, so it has to stay
// in the namespace of PagingCase. Without it a failing case would be reported as a dump of the
// struct's bytes rather than by its description.
void PrintTo(const PagingCase& c, std::ostream* os) {
  *os << c.what;
}

class Paging : public ::testing::TestWithParam<PagingCase> {};

// The scripts need no Escape of their own: the terminal gives one when the script has run out, and
// that ends the run with 0. The final screen therefore shows the page as the last scripted key
// left it.
TEST_P(Paging, TurnsPagesAndPlacesTheHighlight) {
  const PagingCase& c = GetParam();
  CatalogueFixture f;
  f.store(test::numbered_entries(c.files));
  type(f, c.keys);
  f.run_catalogue();
  EXPECT_EQ(indicator(f), c.page);
  EXPECT_EQ(highlighted_line(f), c.line);
  EXPECT_EQ(f.ended_with, 0);
}

const PagingCase kPagingCases[] = {
    {"PgUp on the first page keeps the line", 12, {kDown, kDown, kPgUp}, "pg 1/2", 3},
    {"PgDn on the last page keeps the line", 11, {kDown, kDown, kDown, kDown, kPgDn}, "pg 1/1", 5},
    {"PgDn selects line 1 of the next page", 12, {kDown, kDown, kDown, kDown, kPgDn}, "pg 2/2", 1},
    {"PgUp back selects line 1", 12, {kDown, kDown, kDown, kDown, kPgDn, kPgUp}, "pg 1/2", 1},
    {"PgDn past the last page", 23, {kPgDn, kPgDn, kDown, kPgDn}, "pg 3/3", 1},
    {"the highlight wraps within a short last page", 14, {kPgDn, kUp}, "pg 2/2", 3},
    {"line kept after viewing on page 2",
     16,
     {kPgDn, kDown, kDown, kDown, kDown, 13, 27},
     "pg 2/2",
     5},
    {"a sort goes back to page 1, line 1", 12, {kPgDn, 's'}, "pg 1/2", 1},
};

// `Keys` is here only the prefix of the generated test names, not the vector type. The cases are
// numbered from 0 in the order of the table.
INSTANTIATE_TEST_SUITE_P(Keys, Paging, ::testing::ValuesIn(kPagingCases));

// The record counts its entries from 1, so `n` must not exceed the number stored. Names come back
// padded, which is why expectations go through padded_name.
std::vector<std::string> names_on_disk(const CatalogueFixture& f, int n) {
  const file_record_type r = f.record_on_disk();
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back(r[k].name.str());
  return names;
}

TEST(CatalogueSort, WritesTheNewOrderAtOnce) {
  std::vector<Entry> entries = test::numbered_entries(3);
  // The entries now stand as F03, F02, F01, so sorting by name has something to move.
  std::swap(entries[0], entries[2]);
  CatalogueFixture f;
  f.store(entries);
  type(f, {'n'});
  f.run_catalogue();
  EXPECT_EQ(names_on_disk(f, 3),
            (std::vector<std::string>{test::padded_name("F01.TXT"), test::padded_name("F02.TXT"),
                                      test::padded_name("F03.TXT")}));
  // The encoded form compares the whole record, so a field that did not travel with its name would
  // show up as well.
  EXPECT_EQ(encode_record(f.record_on_disk()), encode_record(f.container->entries().record()));
  EXPECT_EQ(f.ended_with, 0);
}

// A sort that moves nothing changes nothing, so nothing is written.
TEST(CatalogueSort, WritesNothingWhenNothingMoved) {
  CatalogueFixture f;
  f.store(test::numbered_entries(3));
  const file_record_type before = f.record_on_disk();
  // The hook runs before key 0 is read, when store() has already put the record on disk, so only
  // writes made by the run itself fail. An attempted write would end the run with 2 and leave 'x'
  // unread.
  f.terminal.before_key[0] = [&] { f.fail_record_writes(); };
  type(f, {'d', 'x'});
  f.run_catalogue();
  EXPECT_EQ(f.ended_with, 0) << "no write was attempted";
  EXPECT_EQ(f.record_on_disk(), before);
  EXPECT_EQ(f.terminal.keys_left(), 0u) << "the run went on after the sort";
}

// Escape after the sort's write has nothing left to write.
TEST(CatalogueSort, TakesAPendingEditAlongAndEscapeWritesNothingAgain) {
  CatalogueFixture f;
  f.store(test::numbered_entries(3));
  type(f, {kRight});
  type_text(f, "abc");
  type(f, {13, 'n'});
  // Keys are counted from 0: Right Arrow is 0, the letters are 1 to 3, Enter is 4 and 'n' is 5.
  // The sort's write at key 5 thus still succeeds, and only a write after it would fail.
  f.terminal.before_key[6] = [&] { f.fail_record_writes(); };  // before Escape
  f.run_catalogue();
  // An edited description is stored padded with spaces to 29 characters, here 3 + 26.
  EXPECT_EQ(f.record_on_disk()[1].description.str(), "abc" + std::string(26, ' '));
  EXPECT_EQ(f.ended_with, 0) << "Escape wrote again";
}

// `writes` says whether the run must try to write the record. A first entry of 100 bytes fits on
// one page of the viewer, while 5000 bytes give PgDn a second page to reach.
struct EscapeCase {
  const char* what;
  std::vector<std::string> params;
  int32_t size_of_first;
  Keys keys;  // the final Escape comes from the exhausted script
  bool writes;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.what;
}

class EscapeWrites : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeWrites, OnlyWhenSomethingChanged) {
  const EscapeCase& c = GetParam();
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(12);
  entries[0].size = c.size_of_first;
  f.store(entries, c.params);
  type(f, c.keys);
  // Failing writes turn the exit code into a detector: 2 means that a write was attempted, 0 that
  // none was. The record on disk need not be compared.
  f.terminal.before_key[0] = [&] { f.fail_record_writes(); };
  f.run_catalogue();
  EXPECT_EQ(f.ended_with, c.writes ? 2 : 0);
}

// Marking page 1 changes nothing because an entry starts with page 1 marked. In the export case
// 'n' answers the question about exporting all files, so the page is on screen when Right Arrow
// comes.
const EscapeCase kEscapeCases[] = {
    {"nothing done", {}, 100, {}, false},
    {"paging and moving", {}, 100, {kDown, kPgDn, kPgUp, kUp}, false},
    {"a viewing that changes nothing", {}, 100, {13, 27}, false},
    {"marking page 1 of a one-page file", {}, 100, {13, 13, 27}, false},
    {"a viewing that changes the text colour", {}, 100, {13, kF1, 27}, true},
    {"a viewing that changes the background", {}, 100, {13, extended(60), 27}, true},
    {"a viewing that marks another page", {}, 5000, {13, kPgDn, 13, 27}, true},
    {"a description typed", {}, 100, {kRight, 'a', 13}, true},
    {"a description edit cancelled", {}, 100, {kRight, 'a', 27}, false},
    {"a description left as it was", {}, 100, {kRight, 13}, true},  // stored padded
    {"export mode: Right Arrow is ignored", {"export"}, 100, {'n', kRight}, false},
};

INSTANTIATE_TEST_SUITE_P(Commands, EscapeWrites, ::testing::ValuesIn(kEscapeCases));

TEST(CatalogueEdit, TypedDescriptionIsSavedAtEscapeAndShown) {
  CatalogueFixture f;
  f.store(test::numbered_entries(12));
  type(f, {kPgDn, kRight});
  type_text(f, "hello");
  type(f, {13});
  f.run_catalogue();
  const file_record_type r = f.record_on_disk();
  EXPECT_EQ(r[12].description.str(), "hello" + std::string(24, ' '));
  EXPECT_EQ(r[1].description.str(), "");
  // Columns 45 to 80 are 36 cells, so 5 letters leave 31 blanks, more than the 24 stored with the
  // description.
  EXPECT_EQ(f.row(14, 45, 80), "hello" + std::string(31, ' '));
  EXPECT_FALSE(f.console.cursor_visible());
  EXPECT_EQ(f.ended_with, 0);
}

TEST(CatalogueEdit, CtrlCCancelsTheEditAndASecondCtrlCLeavesTheCatalogue) {
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(3);
  entries[1].description.assign("kept");
  f.store(entries);
  // The first 3 ends only the edit and the second ends the run, so 'z' must remain unread. The
  // entry has a description beforehand so that a saved 'a' would be noticed.
  type(f, {kDown, kRight, 'a', 3, 3, 'z'});
  f.run_catalogue();
  EXPECT_EQ(f.terminal.keys_left(), 1u) << "the run ends on the second Ctrl-C";
  EXPECT_EQ(f.record_on_disk()[2].description.str(), "kept");
  EXPECT_EQ(f.ended_with, 0);
}

TEST(CatalogueEdit, EditorStartsOnTheSelectedLinesDescription) {
  CatalogueFixture f;
  f.store(test::numbered_entries(5));
  type(f, {kDown, kDown, kRight, 'q', 27});
  f.run_catalogue();
  // The key after Right Arrow was read with the cursor shown at column 45 of line 3.
  ASSERT_GE(f.terminal.cursors.size(), 4u);
  const CursorState& editing = f.terminal.cursors[3];
  EXPECT_TRUE(editing.visible);
  EXPECT_EQ(editing.column, 45);
  EXPECT_EQ(editing.row, 16);
}

TEST(CatalogueView, ColoursAndMarkedPageReachTheRecord) {
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(2);
  entries[1].size = 5000;
  f.store(entries);
  // Down selects entry 2, the first Enter opens it, and the second Enter, pressed inside the
  // viewer after PgDn, marks page 2. Entry 1 is checked afterwards to show that only the viewed
  // entry changes.
  type(f, {kDown, 13, kF1, kPgDn, 13, 27});
  f.run_catalogue();
  const file_record_type r = f.record_on_disk();
  EXPECT_EQ(r[2].view.text_colour, 1) << "white wraps round, over black (the background), to blue";
  EXPECT_EQ(r[2].view.marked_page, 2);
  EXPECT_EQ(r[1].view.text_colour, 15);
  EXPECT_EQ(r[1].view.marked_page, 1);
  EXPECT_EQ(f.ended_with, 0);
}

TEST(CatalogueView, AFailedViewingEndsWithTheDosErrorAndWritesNothing) {
  CatalogueFixture f;
  std::vector<test::Entry> entries = test::numbered_entries(2);
  entries[0].offset = std::numeric_limits<int32_t>::max();  // before the container's first byte
  f.store(entries);
  const test::Bytes before = test::read_bytes(f.dir.file("LIB.EXE"));
  type(f, {kF1, 13, kF1, 27});
  f.run_catalogue();
  EXPECT_GT(f.ended_with, 100);
  EXPECT_EQ(f.ended_with, code_value(display_dos_error(io::kDiskReadError)))
      << "the viewer's error: the entry's data lies outside the container";
  // Comparing the whole container, not just its record, shows that the failed viewing left no
  // trace in the file.
  EXPECT_EQ(test::read_bytes(f.dir.file("LIB.EXE")), before);
}

// Finds where entry `k`, counted from 1, begins by adding up the sizes of the entries before it.
// This holds only while the container lists its entries in the order of their data in f.data, so
// it must not be used after a sort that moved them.
test::Bytes stored_bytes(const CatalogueFixture& f, int k) {
  size_t start = 0;
  for (int i = 1; i < k; ++i) start += static_cast<size_t>(f.container->entry(i).size);
  const auto from = f.data.begin() + static_cast<std::ptrdiff_t>(start);
  return test::Bytes(from, from + f.container->entry(k).size);
}

// The row the export's line went to, as the screen stood at "Press any key...".
std::string exporting_row(const CatalogueFixture& f) {
  // Goes from the newest screen back, since the page is redrawn after the export and the final
  // screen no longer has the line. An empty result means that no screen showed it.
  for (auto s = f.terminal.screens.rbegin(); s != f.terminal.screens.rend(); ++s) {
    for (int r = 1; r <= kScreenRows; ++r) {
      const std::string text = screen_text(*s, r);
      if (text.find("Exporting") != std::string::npos) return text;
    }
  }
  return "";
}

TEST(CatalogueExport, EnterExportsTheSelectedFileAndRedrawsThePage) {
  CatalogueFixture f;
  f.store(test::numbered_entries(3), {"export"});
  // 'p' is taken by the export's key poll, 'k' answers "Press any key...".
  type(f, {'n', kDown, 13, 'p', 'k'});
  f.run_catalogue();
  EXPECT_EQ(test::read_bytes(f.dir.file("F02.TXT")), stored_bytes(f, 2));
  EXPECT_NE(f.terminal.transcript().find("Exporting F02.TXT\nPress any key..."), std::string::npos);
  // Nothing of the keys line is left around the export's line.
  const std::string exported_line = std::string(19, ' ') + "Exporting F02.TXT";
  EXPECT_EQ(exporting_row(f), exported_line + std::string(80 - exported_line.size(), ' '));
  EXPECT_EQ(f.row(11, 10, 25), "Enter =  Export ");
  EXPECT_EQ(highlighted_line(f), 2);
  EXPECT_EQ(f.ended_with, 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
}

// The screen at "Press any key..." after the export of the highlighted
// entry: the export's line and the prompt stand in the colours the selector
// left (blue behind them once the bar moved, as the page's lines are drawn);
// every other cell of the rows the export scrolled keeps the black of
// export mode.
TEST(CatalogueExport, TheExportsLinesHaveTheSelectorsColoursOnlyBehindTheirText) {
  struct Case {
    const char* what;
    Keys keys;
    const char* line;
    uint8_t text;
  };
  for (const Case& c :
       {Case{"unmoved", {13}, "Exporting F01.TXT", attribute(kWhite, kBlack)},
        Case{"moved", {kDown, 13}, "Exporting F02.TXT", attribute(kWhite, kBlue)}}) {
    SCOPED_TRACE(c.what);
    CatalogueFixture f;
    f.store(test::numbered_entries(3), {"export"});
    type(f, {'n'});
    type(f, c.keys);
    f.run_catalogue();
    const ScreenType* shown = nullptr;
    // The last matching screen wins. The pointer stays valid because the run is over and no more
    // screens are added.
    for (const ScreenType& s : f.terminal.screens) {
      if (screen_text(s, 24, 1, 16) == "Press any key...") shown = &s;
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(screen_text(*shown, 23, 20, 36), c.line);
    // "Exporting F01.TXT" has 17 characters and starts at column 20, so it ends at column 36; the
    // prompt's 16 characters start at column 1 of the next row.
    const auto text_cell = [](int row, int column) {
      return (row == 23 && column >= 20 && column <= 36) || (row == 24 && column <= 16);
    };
    for (int row = 23; row <= 25; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const uint8_t attr = (*shown)[row - 1][column - 1].attribute;
        if (text_cell(row, column)) {
          EXPECT_EQ(attr, c.text) << row << "," << column;
        } else {
          // Only the background, the high four bits of the attribute, is compared, as the text
          // colour of these cells does not matter here.
          EXPECT_EQ(attr >> 4, kBlack) << row << "," << column;
        }
      }
    }
  }
}

// export --all exports every entry without the question, then ends with
// "Press any key..." and its key, or (--no-pause) at once, reading no key.
TEST(CatalogueExport, ExportAllAsksNothing) {
  for (const ClosingPause closing : {ClosingPause::kKeyPrompt, ClosingPause::kNone}) {
    const bool pauses = closing == ClosingPause::kKeyPrompt;
    SCOPED_TRACE(pauses);
    CatalogueFixture f;
    f.store(test::numbered_entries(2), {"export"});
    f.request.export_all = true;
    f.request.closing = closing;
    f.run_catalogue();
    EXPECT_EQ(test::read_bytes(f.dir.file("F01.TXT")), stored_bytes(f, 1));
    EXPECT_EQ(test::read_bytes(f.dir.file("F02.TXT")), stored_bytes(f, 2));
    EXPECT_EQ(f.terminal.transcript().find("Export All Files?"), std::string::npos);
    // The prompt must be present when the run pauses and absent when it does not, so one
    // comparison with `pauses` covers both rounds.
    EXPECT_EQ(f.terminal.transcript().find("Press any key...") != std::string::npos, pauses);
    // No key is typed: the one wait there is reads the end of the script.
    EXPECT_EQ(f.terminal.escapes_after_script(), pauses ? 1 : 0);
    EXPECT_EQ(f.ended_with, 0);
  }
}

struct PromptCase {
  const char* what;
  keys::KeyEvent answer;
  bool exports;
};

void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << c.what;
}

class ExportPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(ExportPrompt, OnlyYesExportsAllAndEndsTheRun) {
  const PromptCase& c = GetParam();
  CatalogueFixture f;
  f.store(test::numbered_entries(2), {"export"});
  type(f, {c.answer});
  f.run_catalogue();
  // After a yes the run ends without ever drawing the page; any other answer leads to the page,
  // which the Escape at the end of the script then leaves.
  const bool page_drawn = f.row(11, 10, 17) == "Enter = ";
  EXPECT_EQ(page_drawn, !c.exports);
  if (c.exports) {
    EXPECT_EQ(test::read_bytes(f.dir.file("F01.TXT")), stored_bytes(f, 1));
    EXPECT_EQ(test::read_bytes(f.dir.file("F02.TXT")), stored_bytes(f, 2));
    EXPECT_NE(f.terminal.transcript().find("Exporting F02.TXT\nPress any key..."),
              std::string::npos);
  } else {
    EXPECT_EQ(f.terminal.transcript().find("Exporting"), std::string::npos);
  }
  EXPECT_EQ(f.ended_with, 0);
}

// The last two cases check that the kind of key counts, not just its number: extended('Y') carries
// the same value as a plain 'Y' and must still be taken as a no.
const PromptCase kPromptCases[] = {
    {"y", 'y', true},
    {"Y", 'Y', true},
    {"n", 'n', false},
    {"Enter", 13, false},
    {"Escape", 27, false},
    {"Ctrl-C", 3, false},
    {"an extended key with the code of Y", extended('Y'), false},
    {"an extended key with the scan code of Y", extended(21), false},
};

INSTANTIATE_TEST_SUITE_P(Answers, ExportPrompt, ::testing::ValuesIn(kPromptCases));

TEST(CatalogueExport, YesWithNoFilesStillEndsWithNoFilesFound) {
  CatalogueFixture f;
  f.store({}, {"export"});
  // 'y' answers the question and 'k' the closing prompt. No key left over and no Escape supplied
  // after the script together show that the run read exactly these two.
  type(f, {'y', 'k'});
  f.run_catalogue();
  EXPECT_NE(f.terminal.transcript().find("---Escape to exit---\nPress any key..."),
            std::string::npos);
  EXPECT_EQ(f.ended_with, 3);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  EXPECT_EQ(f.terminal.escapes_after_script(), 0);
}

}  // namespace
}  // namespace catalogue_dispatch_test
}  // namespace zelmor

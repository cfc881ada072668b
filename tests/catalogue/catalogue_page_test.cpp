// The catalogue's screens cell for cell: the page with files in view and
// export mode, page 2 after PgDn, the "No Files" notice, the export prompt,
// and the date and size columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "platform/console/cp437.h"
#include "platform/console/keys.h"

namespace zelmor {
namespace catalogue_page_test {
namespace {

using keys::extended;
using test::CatalogueFixture;
using test::Entry;

// resize() cuts as well as fills, so text longer than width loses its tail.
std::string pad(std::string text, size_t width = kScreenColumns) {
  text.resize(width, ' ');
  return text;
}

// Columns count from 1: column 10 puts nine spaces before the text. Column 0 would turn into a
// huge space count.
std::string at(int column, const std::string& text) {
  return pad(std::string(column - 1, ' ') + text);
}

// The label fills columns 15 to 49, so the action starts in column 50.
std::string usage(const std::string& label, const std::string& action) {
  return at(15, pad(label, 35) + action);
}

// Rows 1 to 10: the banner and the usage lines, the same on every page.
const std::vector<std::string> kTopRows = {
    pad("Zelmor Viewer"),
    pad("Zelmor " ZELMOR_VERSION " - a self-contained text library"),
    pad(""),
    at(15, "Run from DOS:"),
    usage("Program [no paramaters]", "read   files"),
    usage("   \"    <pathname>", "import files"),
    usage("   \"    export", "export files"),
    usage("   \"    template", "create blank \"Zelmor.exe\""),
    pad(""),
    pad(""),
};

// Row 12: the order the entries stand in from column 20 and, where
// descriptions are editable, the Right Arrow hint from column 50.
std::string row12(const std::string& order, bool hint = true) {
  std::string row = at(20, order);
  if (hint) row.replace(49, 24, "Right Arrow = phrases   ");
  return row;
}

// The size must already be ten characters wide. With 3 spaces, a ten-character date and 6 spaces
// that makes 29, so the name takes columns 30 to 41 and the description starts in column 45.
std::string file_row(const std::string& size, const std::string& date, const std::string& name,
                     const std::string& description = "") {
  return pad(size + "   " + date + "      " + test::padded_name(name) + "   " + description);
}

// Takes at most ten characters, or the subtraction wraps round; 1200 gives six spaces and four
// digits. Sizes from 0 to 2147483647 fit.
std::string size_field(int32_t size) {
  const std::string digits = std::to_string(size);
  return std::string(10 - digits.size(), ' ') + digits;
}

// Twelve is one more than the eleven lines of a page, so F12.TXT stands alone on page 2. The
// second description is 29 characters long, the full width of the description field.
std::vector<Entry> twelve_files() {
  std::vector<Entry> entries = test::numbered_entries(12);
  entries[0].description = "the first file";
  // The year is counted from 1980, so 46 gives 2026.
  entries[0].time = (46 << 25) | (12 << 21) | (16 << 16) | (13 << 11);  // 2026-12-16 13:00
  entries[1].description = std::string(29, 'w');
  return entries;
}

// Compares only the rows given, from row 1 down; a shorter list leaves the rest of the screen
// unchecked.
void expect_rows(const CatalogueFixture& f, const std::vector<std::string>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(f.row(static_cast<int>(r + 1)), rows[r]) << "row " << r + 1;
  }
}

// Every cell in the page's colours, but the name column of lines 1..n and
// the highlight bar on line `bar`.
void expect_colours(const CatalogueFixture& f, uint8_t page, int n, int bar) {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      uint8_t expected = page;
      if (r >= 14 && r < 14 + n && c >= 30 && c <= 41) {
        expected = r == 13 + bar ? attribute(kBlack, kLightGray) : attribute(kYellow, kBlue);
      }
      ASSERT_EQ(f.attr(c, r), expected) << "column " << c << ", row " << r;
    }
  }
}

TEST(CataloguePage, TwelveFilesShowPageOneOfTwo) {
  CatalogueFixture f;
  std::vector<Entry> files = twelve_files();
  files[10].stored_bytes = files[10].size;
  files[10].size = 1234567890;  // shown only; no such bytes are stored
  f.store(files);
  f.run_catalogue();
  std::vector<std::string> rows = kTopRows;
  rows.push_back(at(10, "Enter =  View      Escape=Exit   <N>ame <D>ate <S>ize"));
  rows.push_back(row12("sorted by name"));
  rows.push_back(at(20, "pg 1/2"));
  rows.push_back(file_row("       100", "12-16-2026", "F01.TXT", "the first file"));
  rows.push_back(file_row("       200", "00-00-1980", "F02.TXT", std::string(29, 'w')));
  for (int k = 3; k <= 10; ++k) {
    rows.push_back(file_row(size_field(k * 100), "00-00-1980",
                            "F" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".TXT"));
  }
  rows.push_back(file_row("1234567890", "00-00-1980", "F11.TXT"));
  rows.push_back(at(10, "q Ctrl-C = Exit   / = Search   ? = keys   zelmor --help = all keys"));
  expect_rows(f, rows);
  expect_colours(f, attribute(kWhite, kBlue), 11, 1);
  EXPECT_EQ(f.ended_with, 0);
}

TEST(CataloguePage, PgDnShowsPageTwoWithItsOnlyLineSelected) {
  CatalogueFixture f;
  f.store(twelve_files());
  f.terminal.type({extended(80), extended(80), extended(81)});
  f.run_catalogue();
  std::vector<std::string> rows = kTopRows;
  rows.push_back(at(10, "Enter =  View      Escape=Exit   <N>ame <D>ate <S>ize"));
  rows.push_back(row12("sorted by name"));
  rows.push_back(at(20, "pg 2/2"));
  rows.push_back(file_row("      1200", "00-00-1980", "F12.TXT"));
  for (int r = 15; r <= 24; ++r) rows.push_back(pad(""));
  rows.push_back(at(10, "q Ctrl-C = Exit   / = Search   ? = keys   zelmor --help = all keys"));
  expect_rows(f, rows);
  expect_colours(f, attribute(kWhite, kBlue), 1, 1);
}

TEST(CataloguePage, ExportModeIsBlackWithoutTheRightArrowLine) {
  CatalogueFixture f;
  f.store(twelve_files(), {"EXPORT"});
  f.terminal.type({'n'});
  f.run_catalogue();
  std::vector<std::string> rows = kTopRows;
  rows.push_back(at(10, "Enter =  Export    Escape=Exit   <N>ame <D>ate <S>ize"));
  rows.push_back(row12("sorted by name", false));
  rows.push_back(at(20, "pg 1/2"));
  expect_rows(f, rows);
  expect_colours(f, attribute(kWhite, kBlack), 11, 1);
}

TEST(CataloguePage, MonochromeDisplayIsBlackInViewMode) {
  CatalogueFixture f(7);
  f.store(twelve_files());
  f.run_catalogue();
  EXPECT_EQ(f.row(12), row12("sorted by name"));
  expect_colours(f, attribute(kWhite, kBlack), 11, 1);
}

// A received library's CR, LF, BS and BEL would move the cursor if written
// as text: a description would land beside another name. Every byte of a
// name or description is one cell, on the page, in a prompt and in the
// reader's title.
TEST(CataloguePage, StoredControlsShowAsGlyphsInTheirFields) {
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(2);
  const std::string name = "A\r\nB\bC\x07.TXT";
  const std::string description = "one\rtwo\nthree\bfour\x07 five sixy";
  ASSERT_EQ(description.size(), 29u);
  entries[0].name = name;
  entries[0].description = description;
  entries[1].description = "second";
  f.store(entries);
  f.terminal.type({extended(keys::kDelete), 'n', keys::kEnter});
  f.run_catalogue();

  const ScreenType& prompt = f.terminal.screens.at(1);
  EXPECT_EQ(screen_text(prompt, 25), pad("Remove " + name + " from the library? (y/n)"));
  const ScreenType& reader = f.terminal.screens.at(3);
  EXPECT_EQ(screen_text(reader, 1, 1, 13), name + "  ");
  EXPECT_EQ(f.row(14), file_row("       100", "00-00-1980", name, description));
  EXPECT_EQ(f.row(15), file_row("       200", "00-00-1980", "F02.TXT", "second"));
  EXPECT_EQ(f.row(16), pad(""));
}

// A row as the terminal shows it, in UTF-8: a cell's own character where it
// holds one, else its code page 437 byte (plain ASCII here).
std::string shown_row(const CatalogueFixture& f, int r) {
  std::string text;
  for (const screen_cell_record& cell : f.screen()[r - 1]) {
    if (cell.span == 0) continue;
    if (cell.unicode == 0) {
      text += static_cast<char>(cell.cp437);
    } else {
      cp437::append_utf8(text, cell.unicode);
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A library opened as data names itself on row 2, in place of the maker's
// notice: its name as the user gave it, one line of visible characters
// (controls and direction overrides spelt out), cut with an ellipsis so
// that it ends by column 80.
TEST(CataloguePage, Row2NamesALibraryOpenedAsData) {
  const std::string maker = "Zelmor " ZELMOR_VERSION " - ";
  const std::string wide = "\xe6\xbc\xa2";  // 漢, two cells
  std::string wide_name;
  for (int i = 0; i < 40; ++i) wide_name += wide;
  std::string wide_cut;
  for (size_t i = 0; i < (kScreenColumns - 1 - maker.size()) / 2; ++i) wide_cut += wide;
  struct Case {
    std::string name;
    std::string row;
  };
  const Case cases[] = {
      {"received.lib", maker + "received.lib"},
      {"../got/\x1b]0;owned\x07\xe2\x80\xaelib", maker + "../got/^[]0;owned^G<U+202E>lib"},
      {std::string(100, 'n'),
       maker + std::string(kScreenColumns - 1 - maker.size(), 'n') + "\xe2\x80\xa6"},
      {wide_name, maker + wide_cut + "\xe2\x80\xa6"},
  };
  for (const Case& c : cases) {
    CatalogueFixture f;
    f.store(twelve_files());
    f.request.library_name = c.name;
    f.run_catalogue();
    EXPECT_EQ(shown_row(f, 2), c.row) << c.name;
    EXPECT_EQ(f.row(1), pad("Zelmor Viewer"));
    EXPECT_EQ(f.row(4), at(15, "Run from DOS:"));
  }
}

TEST(CataloguePage, ElevenFilesMakeOnePage) {
  CatalogueFixture f;
  f.store(test::numbered_entries(11));
  f.run_catalogue();
  EXPECT_EQ(f.row(13), at(20, "pg 1/1"));
  EXPECT_EQ(f.row(24, 30, 41), "F11.TXT     ");
}

TEST(CataloguePage, AParameterOtherThanExportHidesTheRightArrowLine) {
  // An empty first parameter still selects view mode; the hint depends on
  // the parameter count alone.
  CatalogueFixture f;
  f.store(twelve_files(), {""});
  f.run_catalogue();
  EXPECT_EQ(f.row(11), at(10, "Enter =  View      Escape=Exit   <N>ame <D>ate <S>ize"));
  EXPECT_EQ(f.row(12), row12("sorted by name", false));
}

// Row 12 names the order the entries stand in: the sort made last while it
// holds, else the first order that holds; nothing when none does.
TEST(CataloguePage, Row12NamesTheOrderTheEntriesStandIn) {
  struct Case {
    const char* what;
    std::vector<keys::KeyEvent> keys;
    std::string order;
  };
  // Names, sizes and dates each in another order: none holds at first.
  std::vector<Entry> entries = test::numbered_entries(3);
  entries[0].name = "B.TXT";
  entries[1].name = "C.TXT";
  entries[2].name = "A.TXT";
  entries[0].size = 200;
  entries[1].size = 100;
  entries[2].size = 300;
  entries[0].time = 2 << 16;
  entries[1].time = 3 << 16;
  entries[2].time = 1 << 16;
  for (const Case& c :
       {Case{"stored order", {}, ""}, Case{"by name", {'n'}, "sorted by name"},
        Case{"by name twice", {'n', 'n'}, "sorted by name, reversed"},
        Case{"by size", {'S'}, "sorted by size"},
        Case{"by date twice", {'d', 'D'}, "sorted by date, reversed"},
        // Reversed by name is also reversed by date: the sort made is named.
        Case{"by name twice, then a move", {'n', 'n', extended(80)}, "sorted by name, reversed"}}) {
    SCOPED_TRACE(c.what);
    for (const bool export_mode : {false, true}) {
      CatalogueFixture f;
      f.store(entries,
              export_mode ? std::vector<std::string>{"export"} : std::vector<std::string>{});
      if (export_mode) f.terminal.type({'n'});  // no to "Export All Files?"
      for (const keys::KeyEvent k : c.keys) f.terminal.type({k});
      f.run_catalogue();
      EXPECT_EQ(f.row(12), row12(c.order, !export_mode)) << export_mode;
    }
  }
}

// Entries of one date stand in no date order, and one entry in none at all,
// until a sort of the session puts them in one.
TEST(CataloguePage, Row12NamesNoOrderThatTellsNothing) {
  struct Case {
    int entries;
    std::vector<keys::KeyEvent> keys;
    std::string order;
  };
  for (const Case& c : {Case{1, {}, ""}, Case{1, {'d'}, "sorted by date"}, Case{3, {}, ""},
                        Case{3, {'d', 'd'}, "sorted by date, reversed"}}) {
    // Names in no order, sizes and dates all equal.
    std::vector<Entry> entries = test::numbered_entries(c.entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].name = "X" + std::to_string((i + 1) % 3) + ".TXT";
      entries[i].size = 50;
    }
    CatalogueFixture f;
    f.store(entries);
    for (const keys::KeyEvent k : c.keys) f.terminal.type({k});
    f.run_catalogue();
    EXPECT_EQ(f.row(12), row12(c.order)) << c.entries << " entries, " << c.keys.size() << " keys";
  }
}

// The keys are typed in order, and page is the attribute expected in every cell of the final
// screen.
struct NoFilesCase {
  const char* what;
  std::vector<std::string> params;
  std::vector<keys::KeyEvent> keys;
  uint8_t page;
};

// GoogleTest finds this overload by its name and prints the case's description in messages instead
// of its raw bytes.
void PrintTo(const NoFilesCase& c, std::ostream* os) {
  *os << c.what;
}

class NoFiles : public ::testing::TestWithParam<NoFilesCase> {};

TEST_P(NoFiles, NoticeTakesOneKeyAndEndsWithNoFilesFound) {
  const NoFilesCase& c = GetParam();
  CatalogueFixture f;
  f.store({}, c.params);
  for (auto k : c.keys) f.terminal.type({k});
  f.run_catalogue();
  std::vector<std::string> rows = kTopRows;
  rows.push_back(pad(""));
  rows.push_back(pad(""));
  rows.push_back(at(20, "No Files             press any key..."));
  for (int r = 14; r <= 25; ++r) rows.push_back(pad(""));
  expect_rows(f, rows);
  expect_colours(f, c.page, 0, 0);
  EXPECT_EQ(f.ended_with, 3);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  EXPECT_EQ(f.terminal.escapes_after_script(), 0);
}

const NoFilesCase kNoFilesCases[] = {
    {"view mode, a plain key", {}, {'x'}, attribute(kWhite, kBlue)},
    {"view mode, an extended key is taken whole", {}, {extended(72)}, attribute(kWhite, kBlue)},
    {"export mode after No", {"export"}, {'n', 'x'}, attribute(kWhite, kBlack)},
};

INSTANTIATE_TEST_SUITE_P(Modes, NoFiles, ::testing::ValuesIn(kNoFilesCases));

TEST(ExportPrompt, AsksOnABlackScreenBeforeThePage) {
  CatalogueFixture f;
  f.store(test::numbered_entries(2), {"export"});
  f.terminal.type({'n'});
  f.run_catalogue();
  ASSERT_FALSE(f.terminal.screens.empty());
  const ScreenType& prompt = f.terminal.screens.front();
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string expected = pad("");
    if (r == 12) expected = at(30, "Export All Files?");
    if (r == 13) expected = at(30, "   <Y>es  <N>o   ");
    EXPECT_EQ(screen_text(prompt, r), expected) << r;
    for (int c = 1; c <= kScreenColumns; ++c) {
      ASSERT_EQ(prompt[r - 1][c - 1].attribute, attribute(kWhite, kBlack)) << c << "," << r;
    }
  }
}

struct DateCase {
  int32_t time;
  const char* shown;
};

TEST(CataloguePage, DateColumnShowsMonthDayYear) {
  const DateCase cases[] = {
      {0, "00-00-1980"},
      {(9 << 21) | (5 << 16), "09-05-1980"},
      {(45 << 25) | (10 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 29, "10-31-2025"},
      {static_cast<int32_t>((64u << 25) | (1u << 21) | (2u << 16)), "01-02-2044"},
      {static_cast<int32_t>(0xFFFFFFFFu), "15-31-2107"},
  };
  std::vector<Entry> entries;
  for (const auto& c : cases) {
    Entry e;
    e.name = "D.TXT";
    e.time = c.time;
    entries.push_back(e);
  }
  CatalogueFixture f;
  f.store(entries);
  f.run_catalogue();
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(f.row(static_cast<int>(14 + i), 11, 29),
              "   " + std::string(cases[i].shown) + "      ")
        << i;
  }
}

TEST(CataloguePage, SizesAreRightAlignedInTenColumns) {
  const int32_t sizes[] = {0, 7, 60000, 2147483647};
  const char* shown[] = {"         0", "         7", "     60000", "2147483647"};
  std::vector<Entry> entries;
  for (int32_t s : sizes) {
    Entry e;
    e.name = "S.TXT";
    e.size = s;
    entries.push_back(e);
  }
  entries[3].stored_bytes = 3;  // shown only; no such bytes are stored
  CatalogueFixture f;
  f.store(entries);
  f.run_catalogue();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.row(14 + i, 1, 13), std::string(shown[i]) + "   ") << i;
}

}  // namespace
}  // namespace catalogue_page_test
}  // namespace zelmor

// The catalogue's description column shows a text's real name where the
// description is empty or the one the import made from that name: in UTF-8
// cells, a wide character in two, controls made visible, cut with "…" at the
// screen's edge; a description the user typed is shown instead.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/catalogue_layout.h"
#include "catalogue/catalogue_page.h"
#include "catalogue/name_field.h"
#include "platform/console/backend_headless.h"
#include "platform/console/cp437.h"

namespace zelmor {
namespace {

std::string field_text(const std::vector<screen_cell_record>& cells) {
  std::string text;
  for (const screen_cell_record& cell : cells) {
    if (cell.span == 0) continue;
    cp437::append_utf8(text, cell.unicode != 0 ? cell.unicode : cp437::glyph(cell.cp437));
    for (const char32_t mark : cell.marks) {
      if (mark != 0) cp437::append_utf8(text, mark);
    }
  }
  return text;
}

TEST(NameField, CellsOfARealName) {
  const struct {
    const char* name;
    int width;
    const char* shown;
  } cases[] = {
      {"notes.txt", 12, "notes.txt   "},
      {"Отчёт за 2024 год.txt", 12, "Отчёт за 20…"},
      {"日本語.txt", 8, "日本語.…"},  // 6 cells of letters and a dot, then "…"
      {"日本語.txt", 6, "日本… "},    // a wide letter never straddles the "…"
      {"e\xCC\x81t\xC3\xA9.txt", 8, "e\xCC\x81t\xC3\xA9.txt "},  // a mark on the letter before it
      {"a\x1B[2Jb", 10, "a^[[2Jb   "},
      {"x\xE2\x80\xAEtxt.exe", 20, "x<U+202E>txt.exe    "},
  };
  for (const auto& c : cases) {
    const std::vector<screen_cell_record> cells = name_field_cells(c.name, c.width, 0x1E);
    EXPECT_EQ(cells.size(), static_cast<size_t>(c.width)) << c.name;
    EXPECT_EQ(field_text(cells), c.shown) << c.name;
    for (const screen_cell_record& cell : cells) EXPECT_EQ(cell.attribute, 0x1E) << c.name;
  }
}

TEST(DescriptionColumn, TheRealNameUnlessTheUserTypedADescription) {
  HeadlessTerminal terminal;
  Console console(terminal);
  const int row = catalogue_layout::entry_row(1);
  const auto column = [&] {
    const auto& cells = console.total_screen()[row - 1];
    return field_text({cells.begin() + catalogue_layout::kDescriptionColumn - 1, cells.end()});
  };
  Entry entry;
  entry.name.assign("RELEAS~1.TXT");
  entry.real_name = "Release notes 2023 and what came of them.txt";
  entry.description.assign("Release notes 2023 and what c");  // as the import made it
  draw_description(console, entry, row, DescriptionShown::kAsCatalogued);
  EXPECT_EQ(column(), "Release notes 2023 and what came of…");
  draw_description(console, entry, row, DescriptionShown::kAsStored);
  EXPECT_EQ(column(), "Release notes 2023 and what c       ");
  entry.description.assign("my own words");
  draw_description(console, entry, row, DescriptionShown::kAsCatalogued);
  EXPECT_EQ(column(), "my own words                        ");
  entry.description.assign("");
  entry.name.assign("NOTES.TXT");
  entry.real_name = "NOTES.TXT";  // nothing the stored name does not say
  draw_description(console, entry, row, DescriptionShown::kAsCatalogued);
  EXPECT_EQ(column(), std::string(36, ' '));
}

}  // namespace
}  // namespace zelmor

// The page's rows and columns are catalogue_layout.h's; its colours the
// palette's catalogue roles.
#include "catalogue/catalogue_page.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_hints.h"
#include "catalogue/catalogue_layout.h"
#include "catalogue/sorting.h"
#include "platform/console/cp437.h"
#include "platform/console/key_help.h"
#include "platform/console/palette.h"
#include "platform/console/shown_text.h"
#include "platform/files/dos_time.h"
#include "text/shown_cells.h"

#ifndef ZELMOR_VERSION
// The fallback must stay a quoted literal, because the two constants below join it to their own
// text by placing literals side by side.
#define ZELMOR_VERSION "unknown"
#endif

namespace zelmor {
namespace {

namespace layout = catalogue_layout;

constexpr const char* kMakersName = "Zelmor " ZELMOR_VERSION;
const char* const kMakersNotice = "Zelmor " ZELMOR_VERSION " - a self-contained text library";
constexpr char32_t kEllipsis = 0x2026;

const Entry& entry_on_line(const Container& container, const CatalogueState& state, int line) {
  return container.entry(state.top + line - 1);
}

std::string usage_line(std::string label, const std::string& action) {
  // Pads a short label and would cut a long one, so the actions line up: "Program [no paramaters]"
  // has 23 characters and gets 12 spaces, which puts its action at window column 36, screen column
  // 50.
  label.resize(layout::kUsageLabelWidth, ' ');
  return label + action;
}

// Row 2 of a library opened as data: whose texts these are, in the cells
// its name shows as (one line of visible characters), cut with an
// ellipsis at the screen's edge.
void draw_library_name(Console& console, std::string_view name) {
  const std::string text = std::string(kMakersName) + " - " + shown_text(name, ShownCharset::kUtf8);
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::vector<ShownCell> cells;
  int width = 0;
  CellReader reader(bytes, TextEncoding::kUtf8);
  while (const std::optional<ShownCell> cell = reader.next()) {
    // Cells that are not glyphs are dropped before they are measured, so they neither take up a
    // column nor count towards the cut.
    if (cell->role != CharRole::kGlyph) continue;
    cells.push_back(*cell);
    width += cell->width;
  }
  if (width > kScreenColumns) {
    // One column is kept for the ellipsis. A name exactly as wide as the screen is left whole, and
    // dropping a two-column cell can leave the row ending one column short.
    while (!cells.empty() && width > kScreenColumns - 1) {
      width -= cells.back().width;
      cells.pop_back();
    }
    cells.push_back(ShownCell{.code = kEllipsis, .role = CharRole::kGlyph, .width = 1});
  }
  // Cells are stored directly, counted from 0, which bypasses the console's writing and leaves the
  // cursor where it was; the caller positions anew afterwards.
  ScreenRow& row = console.total_screen()[layout::kMakerRow - 1];
  const uint8_t attribute = console.TextAttr();
  size_t column = 0;
  for (const ShownCell& cell : cells) {
    screen_cell_record& at = row[column];
    // The code page 437 byte stands beside the Unicode code, which is left 0 for ASCII, where the
    // byte says it all.
    at = screen_cell_record{cp437::from_unicode_or_question(cell.code), attribute,
                            cell.code < 0x80 ? 0 : cell.code, cell.width};
    at.marks = cell.marks;
    // A two-column character also claims the next cell, as a blank of width 0: one at index 10
    // takes 10 and 11, and the next goes to 12.
    if (cell.width == 2) row[column + 1] = screen_cell_record{' ', attribute, 0, 0};
    column += cell.width;
  }
}

void draw_banner_and_usage(Console& console, const CatalogueState& state) {
  console.GotoXY(1, layout::kTitleRow);
  console.Write("Zelmor Viewer");
  console.GotoXY(1, layout::kMakerRow);
  if (state.library_name.empty()) {
    console.Write(kMakersNotice);
  } else {
    draw_library_name(console, state.library_name);
  }
  // With the window's left edge at the usage column, each WriteLn returns there instead of to
  // column 1. The full window has to be set again afterwards, since later positions are meant as
  // screen coordinates.
  console.Window(layout::kUsageColumn, layout::kUsageRow, kScreenColumns, kScreenRows);
  console.WriteLn("Run from DOS:");
  console.WriteLn(usage_line("Program [no paramaters]", "read   files"));
  console.WriteLn(usage_line("   \"    <pathname>", "import files"));
  console.WriteLn(usage_line("   \"    export", "export files"));
  console.WriteLn(usage_line("   \"    template", "create blank \"Zelmor.exe\""));
  console.Window(1, 1, kScreenColumns, kScreenRows);
}

void draw_commands(Console& console, const Container& container, const CatalogueState& state) {
  console.GotoXY(layout::kCommandsColumn, layout::kCommandsRow);
  console.Write(hint_text(kChooseKeyHint));
  console.Write(state.export_mode ? kChooseInExportMode : kChooseInViewMode);
  console.WriteLn(hints_text(kCommandKeyHints));
  if (state.descriptions_editable) {
    console.GotoXY(layout::kDescriptionHintColumn, layout::kDescriptionHintRow);
    console.WriteLn(hint_text(kDescriptionKeyHint));
  }
  console.GotoXY(layout::kPageIndicatorColumn, layout::kPageIndicatorRow);
  console.Write("pg ");
  // Since top is 1 + 11 * p, plain integer division gives the page: top 1 gives 1, top 12 gives 2.
  // The total below subtracts 1 first, so that 11 entries make one page and 12 make two.
  console.WriteInt(state.top / layout::kLinesPerPage + 1);
  console.Write("/");
  console.WriteInt((container.count() - 1) / layout::kLinesPerPage + 1);
  console.WriteLn();
}

// The order the entries stand in, as a sort would leave them: the sort
// this session made last while it still holds, else the first of name, date
// and size, each ascending before reversed, that holds and tells something
// (entries all of one date stand in no date order). Empty when none does.
std::string sort_order(const Container& container, const CatalogueState& state) {
  struct Order {
    int16_t key;
    bool descending;
    bool chosen;  // by a sort of this session
  };
  std::vector<Order> orders;
  // The session's own sort is tried first and is exempt from the test for differing keys, so a
  // sort by date is still named when all dates are equal.
  if (state.session_sort_key != 0) {
    orders.push_back({state.session_sort_key, state.sort_descending, true});
  }
  // Direction is the outer loop: entries that stand both in reversed name order and in ascending
  // size order are called "sorted by size".
  for (const bool descending : {false, true}) {
    for (const int16_t key : {kSortByName, kSortByDate, kSortBySize}) {
      orders.push_back({key, descending, false});
    }
  }
  const EntryList& entries = container.entries();
  for (const Order& order : orders) {
    // The order is tested against the entries as they stand now, even for a sort the user made, so
    // a rename that breaks it stops it being named.
    if (!in_sorted_order(entries, order.key, order.descending) ||
        (!order.chosen && !keys_differ(entries, order.key))) {
      continue;
    }
    const char* by = order.key == kSortByName ? "name" : order.key == kSortByDate ? "date" : "size";
    return std::string("sorted by ") + by + (order.descending ? ", reversed" : "");
  }
  return "";
}

void draw_sort_order(Console& console, const Container& container, const CatalogueState& state) {
  console.GotoXY(layout::kSortOrderColumn, layout::kSortOrderRow);
  console.Write(sort_order(container, state));
}

void draw_descriptions(Console& console, const Container& container, const CatalogueState& state) {
  // Clearing this window also blanks row 25 from the description column on, so the keys line has
  // to be drawn later. That spare row also lets the eleventh WriteLn end without scrolling.
  console.Window(layout::kDescriptionColumn, layout::kFirstEntryRow, kScreenColumns, kScreenRows);
  console.ClrScr();
  for (int line = 1; line <= state.lines_on_page; ++line) {
    console.WriteCells(entry_on_line(container, state, line).description.str());
    console.WriteLn();
  }
  console.Window(1, 1, kScreenColumns, kScreenRows);
}

void draw_sizes(Console& console, const Container& container, const CatalogueState& state) {
  // One positioning is enough because the size column is 1, where each WriteLn returns; another
  // column would need a GotoXY for each line.
  console.GotoXY(layout::kSizeColumn, layout::kFirstEntryRow);
  for (int line = 1; line <= state.lines_on_page; ++line) {
    console.WriteInt(entry_on_line(container, state, line).size, layout::kSizeWidth);
    console.WriteLn();
  }
}

std::string two_digits(uint16_t value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(0, "0");
  return text;
}

// Month, day, year: 9 March 1994 shows as 03-09-1994, in columns 14-23, clear of the names at 30.
void draw_dates(Console& console, const Container& container, const CatalogueState& state) {
  for (int line = 1; line <= state.lines_on_page; ++line) {
    const DateTime date = UnpackTime(entry_on_line(container, state, line).time);
    console.GotoXY(layout::kDateColumn, layout::entry_row(line));
    console.Write(two_digits(date.Month));
    console.Write("-");
    console.Write(two_digits(date.Day));
    console.Write("-");
    console.WriteInt(date.Year, 4);
  }
}

// Row 25 is free of the page's lines; the keys added to the catalogue are
// named there. Written without a line end: a line end on row 25 would scroll.
void draw_keys_line(Console& console) {
  console.GotoXY(layout::kKeysLineColumn, layout::kKeysLineRow);
  console.Write(hints_text(kKeysLineHints) + std::string(kAllKeysPointer));
}

void no_files_notice(Console& console) {
  console.GotoXY(layout::kPageIndicatorColumn, layout::kPageIndicatorRow);
  console.WriteLn("No Files             press any key...");
}

}  // namespace

void build_page(const Container& container, CatalogueState& state) {
  state.lines_on_page = 0;
  for (int line = 1; line <= layout::kLinesPerPage; ++line) {
    const int entry = state.top + line - 1;
    if (entry <= container.count()) {
      ++state.lines_on_page;
      state.page_names[line] = container.entry(entry).name.str();
    }
  }
}

// Clears the whole screen, so the selector has to draw its names after this call.
void draw_page(Console& console, const Container& container, const CatalogueState& state) {
  console.Window(1, 1, kScreenColumns, kScreenRows);
  // The colours are set before clearing so that the blank screen takes them too; the columns drawn
  // below set none of their own.
  use_role(console, state.export_mode ? Role::kExportCatalogue : Role::kCatalogue);
  console.ClrScr();
  draw_banner_and_usage(console, state);
  if (container.count() == 0) {
    no_files_notice(console);
    return;
  }
  draw_commands(console, container, state);
  draw_sort_order(console, container, state);
  draw_descriptions(console, container, state);
  draw_sizes(console, container, state);
  draw_dates(console, container, state);
  // Stays after draw_descriptions, whose clearing would wipe the right part of this line.
  draw_keys_line(console);
}

}  // namespace zelmor

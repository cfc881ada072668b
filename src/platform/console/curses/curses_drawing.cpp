// The virtual screen's cells drawn as the library's cells: by code point in
// a UTF-8 locale, else as ASCII and line pieces; between presents only the
// cells that changed, runs of plain ASCII cells in one call. See
// curses_terminal.h.
#include <algorithm>
#include <cwchar>

#include "platform/console/cell_glyph.h"
#include "platform/console/curses/curses_palette.h"
#include "platform/console/curses/curses_terminal.h"

namespace zelmor {
namespace {

// A row that holds a wide character anywhere is drawn whole when it changes:
// drawing one half of a wide character disturbs the other.
bool has_wide(const ScreenRow& row) {
  return std::any_of(row.begin(), row.end(), [](const auto& cell) { return cell.span != 1; });
}

}  // namespace

void CursesTerminal::draw_cell(int row, int column, const ScreenRow& cells) {
  const screen_cell_record& cell = cells[static_cast<size_t>(column)];
  const CellStyle& style = styles_[cell.attribute];
  define_pair_of(style);
  const ShownGlyph g = style.invisible ? ShownGlyph{} : shown_glyph(cells, column, utf8_);
  if (g.kind == ShownGlyph::Kind::kSkip) return;
  attr_t attributes = curses_palette::attributes_of(style);
  if (g.bold) attributes |= A_BOLD;
  if (g.underline) attributes |= A_UNDERLINE;
  if (g.kind == ShownGlyph::Kind::kPiece) {
    mvaddch(row, column, curses_palette::line_piece(g.piece) | attributes | COLOR_PAIR(style.pair));
  } else if (utf8_) {
    // Marks go with the character only where the C library agrees they take
    // no column, so the row never shifts.
    wchar_t text[4] = {static_cast<wchar_t>(g.ch), L'\0', L'\0', L'\0'};
    size_t n = 1;
    for (const char32_t mark : cell.marks) {
      if (mark != 0 && ::wcwidth(static_cast<wchar_t>(mark)) == 0) {
        text[n++] = static_cast<wchar_t>(mark);
      }
    }
    cchar_t wide;
    setcchar(&wide, text, attributes, static_cast<short>(style.pair), nullptr);
    mvadd_wch(row, column, &wide);
  } else {
    mvaddch(row, column, static_cast<chtype>(g.ch) | attributes | COLOR_PAIR(style.pair));
  }
}

// A cell that shows a printable ASCII character with no mark on it, as the
// library stores it. Runs of such cells go to the library in one call that
// copies them as they are: what one call a cell would leave, at a fraction
// of the cost (most of a page's refresh was spent cell by cell in the
// library's character handling).
std::optional<chtype> CursesTerminal::plain_cell(const ScreenRow& cells, int column) {
  const screen_cell_record& cell = cells[static_cast<size_t>(column)];
  const CellStyle& style = styles_[cell.attribute];
  // Marks are drawn with their character only in a UTF-8 locale.
  if (utf8_ &&
      std::any_of(cell.marks.begin(), cell.marks.end(), [](char32_t m) { return m != 0; })) {
    return std::nullopt;
  }
  chtype ch = ' ';
  if (!style.invisible) {
    // A code page 437 byte of the ASCII range shows as itself either way.
    const bool ascii_byte =
        cell.unicode == 0 && cell.span == 1 && cell.cp437 >= 0x20 && cell.cp437 <= 0x7E;
    const ShownGlyph g = ascii_byte ? ShownGlyph{ShownGlyph::Kind::kCharacter, cell.cp437}
                                    : shown_glyph(cells, column, utf8_);
    if (g.kind != ShownGlyph::Kind::kCharacter || g.ch < 0x20 || g.ch > 0x7E) return std::nullopt;
    ch = static_cast<chtype>(g.ch);
    if (cell.overstrike == kBold) ch |= A_BOLD;
    if (cell.overstrike == kUnderline) ch |= A_UNDERLINE;
  }
  define_pair_of(style);
  return ch | style_bits_[cell.attribute];
}

// The changed cells of row `r` (all of them when `whole`): runs of plain
// cells in one call each, any other cell by itself.
void CursesTerminal::draw_row(int r, bool whole) {
  const ScreenRow& wanted = wanted_screen()[static_cast<size_t>(r)];
  const ScreenRow& shown = shown_screen()[static_cast<size_t>(r)];
  std::array<chtype, kScreenColumns + 1> run{};
  int run_start = 0;
  int run_length = 0;
  const auto put_run = [&] {
    if (run_length > 0) mvaddchnstr(r, run_start, run.data(), run_length);
    run_length = 0;
  };
  for (int c = 0; c < kScreenColumns; ++c) {
    if (!whole && shown[static_cast<size_t>(c)] == wanted[static_cast<size_t>(c)]) {
      put_run();
      continue;
    }
    if (const std::optional<chtype> plain = plain_cell(wanted, c)) {
      if (run_length == 0) run_start = c;
      run[static_cast<size_t>(run_length++)] = *plain;
      continue;
    }
    put_run();
    draw_cell(r, c, wanted);
  }
  put_run();
}

void CursesTerminal::draw() {
  if (redraw_all_) erase();
  const int rows = std::min(LINES, kScreenRows);
  for (int r = 0; r < rows; ++r) {
    const ScreenRow& wanted = wanted_screen()[static_cast<size_t>(r)];
    const ScreenRow& shown = shown_screen()[static_cast<size_t>(r)];
    if (!redraw_all_ && wanted == shown) continue;
    if (has_wide(wanted) || has_wide(shown)) {
      for (int c = 0; c < kScreenColumns; ++c) draw_cell(r, c, wanted);
    } else {
      draw_row(r, redraw_all_);
    }
  }
  shown_index_ = 1 - shown_index_;
  last_index_ = shown_index_;
  redraw_all_ = false;
}

}  // namespace zelmor

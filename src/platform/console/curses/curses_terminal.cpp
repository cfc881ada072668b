// The terminal taken over, shown and given back; see curses_terminal.h.
#include "platform/console/curses/curses_terminal.h"

#include <langinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/ascii_glyphs.h"
#include "platform/console/cp437.h"
#include "platform/console/curses/curses_first_leave.h"
#include "platform/console/curses/curses_keys.h"
#include "platform/console/curses/curses_palette.h"
#include "platform/console/size_notice.h"

namespace zelmor {

// Control bytes are dropped: the lines are written again as plain text.
void CursesTerminal::text_out(std::string_view cp437_bytes) {
  if (!keeping_lines_) return;
  for (const char c : cp437_bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 10) {
      kept_lines_ += '\n';
    } else if (byte < 32) {
      continue;
    } else if (utf8_) {
      cp437::append_utf8(kept_lines_, cp437::glyph(byte));
    } else {
      kept_lines_ += ascii_glyph(byte).ascii;
    }
  }
}

void CursesTerminal::cells_out(std::string_view cp437_bytes) {
  if (!keeping_lines_) return;
  for (const char c : cp437_bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (utf8_) {
      cp437::append_utf8(kept_lines_, cp437::glyph(byte));
    } else {
      kept_lines_ += ascii_glyph(byte).ascii;
    }
  }
}

CursesTerminal::CursesTerminal(SCREEN* screen, std::string found_modes)
    : screen_(screen), found_modes_(std::move(found_modes)) {
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // A refresh is written whole: no look at the input between rows.
  typeahead(-1);
  intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(keys::kEscapeDelayMs);
  curses_keys::define_fallbacks();
  // Before the colours start: leaving with them started would clear the
  // bottom row.
  curses_first_leave::leave_unseen();
  palette_ = curses_palette::choose();
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellStyle style = cell_style(static_cast<uint8_t>(attribute), palette_);
    styles_[static_cast<size_t>(attribute)] = style;
    style_bits_[static_cast<size_t>(attribute)] =
        curses_palette::attributes_of(style) | COLOR_PAIR(style.pair);
  }
}

void CursesTerminal::define_pair_of(const CellStyle& style) {
  const auto pair = static_cast<size_t>(style.pair);
  if (pair >= pairs_defined_.size() || pairs_defined_[pair]) return;
  curses_palette::define_pair(style.pair, palette_);
  pairs_defined_[pair] = true;
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  endwin();
  delscreen(screen_);
  if (!kept_lines_.empty()) {
    if (kept_lines_.back() != '\n') kept_lines_ += '\n';
    std::fputs(kept_lines_.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!restored_note_.empty()) std::fputs(restored_note_.c_str(), stderr);
}

void CursesTerminal::set_cursor_visibility(int visibility) {
  if (visibility == cursor_visibility_) return;
  curs_set(visibility);
  leaveok(stdscr, visibility == 0);
  cursor_visibility_ = visibility;
}

// On a terminal one row short the cursor follows row 25 onto row 24 when
// that row stands in; on a row not shown it is hidden.
void CursesTerminal::place_cursor() {
  int row = cursor_.row;
  bool visible = cursor_.visible;
  if (one_row_short() && row >= kScreenRows - 1) {
    if (bottom_row_notice_ == (row == kScreenRows)) {
      row = kScreenRows - 1;
    } else {
      visible = false;
    }
  }
  set_cursor_visibility(visible ? 1 : 0);
  if (visible) move(row - 1, cursor_.column - 1);
}

bool CursesTerminal::too_small() const {
  return LINES < kScreenRows - 1 || COLS < kScreenColumns;
}

// The screen is drawn whole once the terminal is big enough again.
void CursesTerminal::draw_size_notice() {
  erase();
  int row = 0;
  for (const std::string& line : size_notice(COLS, LINES)) mvaddstr(row++, 0, line.c_str());
  set_cursor_visibility(0);
  redraw_all_ = true;
}

ScreenType CursesTerminal::last_given() const {
  ScreenType given = screens_[static_cast<size_t>(last_index_)];
  if (row_covered_) given[kScreenRows - 2] = covered_row_;
  return given;
}

void CursesTerminal::present(const ScreenType& screen, const CursorState& cursor) {
  if (!active_) return;
  last_index_ = 1 - shown_index_;
  ScreenType& wanted = screens_[static_cast<size_t>(last_index_)];
  wanted = screen;
  row_covered_ = one_row_short() && bottom_row_notice_;
  if (row_covered_) {
    covered_row_ = screen[kScreenRows - 2];
    wanted[kScreenRows - 2] = screen[kScreenRows - 1];
  }
  cursor_ = cursor;
  if (too_small()) {
    draw_size_notice();
  } else {
    draw();
    place_cursor();
  }
  refresh();
}

}  // namespace zelmor

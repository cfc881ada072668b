// The full screen: the 80x25 virtual screen drawn at the top-left of the
// terminal's alternate screen. A terminal of 24 rows shows rows 1-24, with
// row 25 in place of row 24 while it holds a prompt or notice the user must
// see; a smaller terminal shows a notice of the size needed instead, and only
// the keys that leave (Escape, Ctrl-C) pass until it is big enough. The
// screen is redrawn whole after a resize. Between presents only changed
// cells are drawn (curses_drawing.cpp); keys come through the library's own
// decoding (curses_input.cpp).
//
// Invariants: the shown screen is what the terminal shows in the visible area
// unless `redraw_all_` is set; once restored, the terminal is never touched again.
#pragma once

#include <curses.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/cell_style.h"
#include "platform/console/terminal.h"

namespace zelmor {

class CursesTerminal : public Terminal {
 public:
  // `found_modes`: the terminal's modes before the library started
  // (curses_terminal_modes' text), handed on should the run move.
  CursesTerminal(SCREEN* screen, std::string found_modes);
  ~CursesTerminal() override { restore(); }
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int video_mode() const override { return palette_ == Palette::kMonochrome ? 7 : 3; }
  void present(const ScreenType& screen, const CursorState& cursor) override;
  keys::KeyEvent wait_key() override;
  bool key_waiting() override;
  void bottom_row_notice(bool shown) override { bottom_row_notice_ = shown; }
  void keep_lines(bool on) override { keeping_lines_ = on; }
  void text_out(std::string_view cp437_bytes) override;
  void cells_out(std::string_view cp437_bytes) override;
  void line_end() override {
    if (keeping_lines_) kept_lines_ += '\n';
  }
  void restore() override;
  void before_first_input(std::function<void()> step) override { before_input_ = std::move(step); }
  // A line for standard error once the screen is given back.
  void say_when_restored(std::string line) { restored_note_ = std::move(line); }

 private:
  const ScreenType& shown_screen() const { return screens_[static_cast<size_t>(shown_index_)]; }
  const ScreenType& wanted_screen() const {
    return screens_[static_cast<size_t>(1 - shown_index_)];
  }
  // The screen of the last present as the console gave it.
  ScreenType last_given() const;
  // Drawing (curses_drawing.cpp).
  void define_pair_of(const CellStyle& style);
  void draw_cell(int row, int column, const ScreenRow& cells);
  std::optional<chtype> plain_cell(const ScreenRow& cells, int column);
  void draw_row(int row, bool whole);
  void draw();
  void set_cursor_visibility(int visibility);
  void place_cursor();
  bool too_small() const;
  bool one_row_short() const { return LINES < kScreenRows; }
  void draw_size_notice();
  // Input (curses_input.cpp).
  void drop_keys_while_too_small();
  int read(wint_t& ch, bool wait);
  void run_before_first_input();
  int hand_over_input();
  // Gives the terminal back and stops until continued (kill -TSTP).
  void suspend();
  // Turns what the library read into keys, appended to `ahead_`.
  void take(int status, wint_t ch);
  void after_escape();
  void read_sequence(char introducer);

  SCREEN* screen_;
  bool active_ = true;
  bool utf8_ = false;
  Palette palette_ = Palette::kMonochrome;
  // Each attribute byte's style in the palette, and its attributes and
  // colour pair as the library's bits: looked up for every cell drawn.
  std::array<CellStyle, 256> styles_{};
  std::array<chtype, 256> style_bits_{};
  // The colour pairs defined so far (curses_palette::define_pair).
  std::array<bool, 256> pairs_defined_{};
  // Two screens in turn, as the terminal's rows show them (row 25 may stand
  // in for row 24): the one shown, and the other, into which a present
  // copies the console's screen and which it then takes as the one shown.
  // No screen is copied but the console's.
  std::array<ScreenType, 2> screens_{};
  int shown_index_ = 0;
  int last_index_ = 0;        // the screen of the last present, drawn or not
  bool row_covered_ = false;  // row 25 stood in for row 24 in it
  ScreenRow covered_row_{};   // the console's row 24 then
  bool bottom_row_notice_ = false;
  CursorState cursor_{};
  bool redraw_all_ = true;
  int cursor_visibility_ = -1;          // as last set; -1 before the first present
  std::deque<keys::KeyEvent> ahead_;    // keys read while looking ahead
  std::function<void()> before_input_;  // see Terminal::before_first_input
  std::string found_modes_;
  std::string restored_note_;
  bool keeping_lines_ = false;
  std::string kept_lines_;  // UTF-8 (or ASCII), written to standard output once restored
};

}  // namespace zelmor

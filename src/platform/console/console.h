// The PC text console on a virtual 80x25 screen: window, cursor, text
// attribute, output with wrap and scroll, keyboard with zero-prefixed
// extended keys. All drawing goes through this one screen; the terminal
// shows it before every key wait.
//
// Invariants: the window is a valid rectangle inside 1..80 x 1..25; the
// cursor is window-relative and always inside the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console/keys.h"
#include "platform/console/screen.h"
#include "platform/console/terminal.h"

namespace zelmor {

class Console {
 public:
  explicit Console(Terminal& terminal);

  // The screen cells (`total_screen`). Writing them directly is allowed; the
  // screen then counts as laid out by position (see Drawing).
  ScreenType& total_screen() {
    terminal_.drawing(Drawing::kLayout);
    return screen_;
  }
  const ScreenType& total_screen() const { return screen_; }

  int video_mode() const;  // 7 = monochrome
  bool monochrome() const { return video_mode() == 7; }

  void Window(int x1, int y1, int x2, int y2);  // invalid rectangles ignored
  void ClrScr();
  void ClrEol();
  void GotoXY(int x, int y);  // window-relative; ignored outside the window
  int WhereX() const { return cursor_x_; }
  int WhereY() const { return cursor_y_; }
  void TextColor(int colour);
  void TextBackground(int colour);
  uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(uint8_t attr) { text_attr_ = attr; }
  // The attribute a row scrolled in by a line end is blank in: the text
  // attribute, unless one is set here for a screen whose lines are written
  // in colours other than its ground.
  void SetScrollGround(std::optional<uint8_t> attr) { scroll_ground_ = attr; }

  void Write(std::string_view cp437_text);
  // Every byte as the character cell it is, also the bytes Write obeys (13,
  // 10, 8, 7): a stored name or description shows as its glyphs and stays in
  // its field, whatever it holds.
  void WriteCells(std::string_view cp437_bytes);
  void WriteLn(std::string_view cp437_text = {});
  void WriteInt(int32_t value, int width = 0);  // right-aligned in width

  bool KeyPressed();
  uint8_t ReadKey();
  // One whole key: an extended key comes with its scan code.
  keys::KeyPress ReadKeyEvent();
  void cursor(bool on);
  bool cursor_visible() const { return cursor_visible_; }

  // Row 25 holds a prompt or a notice the user must see, until this is said
  // again with false or a clearing takes in row 25; see Terminal.
  void bottom_row_notice(bool shown) { bottom_row_notice_ = shown; }
  bool bottom_row_notice() const { return bottom_row_notice_; }

  // Shows the screen now (the console does it before every key wait).
  void flush();

  Terminal& terminal() { return terminal_; }

 private:
  void put(uint8_t c);
  void put_cell(uint8_t c);
  void line_feed();
  void scroll_up();
  // Tells the terminal when drawing leaves the flow of text; see Drawing.
  void wrote_cell(int row, int column);  // absolute, 1-based
  void cleared_from(int row, int column);
  void moved_from(int old_row, int old_column);

  Terminal& terminal_;
  ScreenType screen_{};
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kScreenColumns, win_y2_ = kScreenRows;
  int cursor_x_ = 1, cursor_y_ = 1;
  uint8_t text_attr_ = 7;
  std::optional<uint8_t> scroll_ground_;
  bool cursor_visible_ = true;
  bool bottom_row_notice_ = false;
  int pending_scan_ = -1;  // second byte of an extended key not yet read
  int flow_end_ = 0;       // cells (row-major) the text has reached since the screen was cleared
};

}  // namespace zelmor

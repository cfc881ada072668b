// The console's cell semantics follow the PC text console: output wraps at the
// window's right edge and scrolls the window when the cursor passes its last
// row; clearing fills with blanks in the current attribute. Written text
// interprets the console's control bytes (13, 10, 8, 7) as the PC does; every
// other byte is a character cell. Cells written as cells are never obeyed.
#include "platform/console/console.h"

#include <algorithm>
#include <string>

namespace zelmor {

Console::Console(Terminal& terminal) : terminal_(terminal) {
  for (auto& row : screen_) row.fill(screen_cell_record{' ', 7});
}

int Console::video_mode() const {
  return terminal_.video_mode();
}

void Console::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  const int old_row = win_y1_ + cursor_y_ - 1, old_column = win_x1_ + cursor_x_ - 1;
  if (x1 > 1 || y1 > 1 || x2 < kScreenColumns || y2 < kScreenRows) {
    terminal_.drawing(Drawing::kLayout);
  }
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cursor_x_ = 1;
  cursor_y_ = 1;
  moved_from(old_row, old_column);
}

void Console::ClrScr() {
  if (win_x1_ == 1 && win_y1_ == 1 && win_x2_ == kScreenColumns && win_y2_ == kScreenRows) {
    flow_end_ = 0;  // a new page: text may run on from its top
  } else {
    cleared_from(win_y1_, win_x1_);
  }
  for (int row = win_y1_; row <= win_y2_; ++row) {
    for (int col = win_x1_; col <= win_x2_; ++col) screen_[row - 1][col - 1] = {' ', text_attr_};
  }
  if (win_y2_ == kScreenRows) bottom_row_notice_ = false;
  cursor_x_ = 1;
  cursor_y_ = 1;
}

void Console::ClrEol() {
  const int row = win_y1_ + cursor_y_ - 1;
  cleared_from(row, win_x1_ + cursor_x_ - 1);
  for (int col = win_x1_ + cursor_x_ - 1; col <= win_x2_; ++col) {
    screen_[row - 1][col - 1] = {' ', text_attr_};
  }
}

void Console::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > win_x2_ - win_x1_ + 1 || y > win_y2_ - win_y1_ + 1) return;
  if (x != cursor_x_ || y != cursor_y_) terminal_.drawing(Drawing::kJump);
  cursor_x_ = x;
  cursor_y_ = y;
}

// Any colour above 15 blinks, not only those with bit 7 set.
void Console::TextColor(int colour) {
  const int blink = colour > 15 ? 0x80 : 0;
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x70) | blink | (colour & 0x0F));
}

void Console::TextBackground(int colour) {
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::scroll_up() {
  flow_end_ = std::max(0, flow_end_ - kScreenColumns);
  for (int row = win_y1_; row < win_y2_; ++row) {
    for (int col = win_x1_; col <= win_x2_; ++col) {
      screen_[row - 1][col - 1] = screen_[row][col - 1];
    }
  }
  const uint8_t ground = scroll_ground_.value_or(text_attr_);
  for (int col = win_x1_; col <= win_x2_; ++col) screen_[win_y2_ - 1][col - 1] = {' ', ground};
}

void Console::line_feed() {
  if (cursor_y_ < win_y2_ - win_y1_ + 1) {
    ++cursor_y_;
  } else {
    scroll_up();
  }
}

void Console::put(uint8_t c) {
  switch (c) {
    case 13:
      cursor_x_ = 1;
      return;
    case 10:
      line_feed();
      return;
    case 8:  // backspace: one column left, never past the window's edge
      if (cursor_x_ > 1) --cursor_x_;
      return;
    case 7:
      return;
    default:
      put_cell(c);
  }
}

void Console::put_cell(uint8_t c) {
  wrote_cell(win_y1_ + cursor_y_ - 1, win_x1_ + cursor_x_ - 1);
  screen_[win_y1_ + cursor_y_ - 2][win_x1_ + cursor_x_ - 2] = {c, text_attr_};
  if (cursor_x_ < win_x2_ - win_x1_ + 1) {
    ++cursor_x_;
  } else {
    cursor_x_ = 1;
    line_feed();
  }
}

void Console::Write(std::string_view cp437_text) {
  for (char c : cp437_text) put(static_cast<uint8_t>(c));
  terminal_.text_out(cp437_text);
}

void Console::WriteCells(std::string_view cp437_bytes) {
  for (char c : cp437_bytes) put_cell(static_cast<uint8_t>(c));
  terminal_.cells_out(cp437_bytes);
}

void Console::WriteLn(std::string_view cp437_text) {
  Write(cp437_text);
  cursor_x_ = 1;
  line_feed();
  terminal_.line_end();
}

void Console::WriteInt(int32_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  }
  Write(digits);
}

// Text that only moves on (right, down, or by scrolling) can still be read
// as lines; a cell before the furthest one written cannot.
void Console::wrote_cell(int row, int column) {
  const int at = (row - 1) * kScreenColumns + column - 1;
  if (at < flow_end_) {
    terminal_.drawing(Drawing::kLayout);
  } else {
    flow_end_ = at + 1;
  }
}

void Console::cleared_from(int row, int column) {
  if ((row - 1) * kScreenColumns + column - 1 < flow_end_) terminal_.drawing(Drawing::kLayout);
}

void Console::moved_from(int old_row, int old_column) {
  if (old_row != win_y1_ + cursor_y_ - 1 || old_column != win_x1_ + cursor_x_ - 1) {
    terminal_.drawing(Drawing::kJump);
  }
}

bool Console::KeyPressed() {
  if (pending_scan_ >= 0) return true;
  flush();
  return terminal_.key_waiting();
}

uint8_t Console::ReadKey() {
  if (pending_scan_ >= 0) {
    const auto scan = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  flush();
  const keys::KeyEvent event = terminal_.wait_key();
  if (event & keys::kExtendedFlag) {
    pending_scan_ = event & 0xFF;
    return keys::kExtended;
  }
  return static_cast<uint8_t>(event);
}

keys::KeyPress Console::ReadKeyEvent() {
  const uint8_t ch = ReadKey();
  if (ch != keys::kExtended) return keys::plain_press(ch);
  return keys::extended_press(ReadKey());
}

void Console::cursor(bool on) {
  cursor_visible_ = on;
}

void Console::flush() {
  terminal_.bottom_row_notice(bottom_row_notice_);
  terminal_.present(screen_,
                    CursorState{cursor_visible_, win_x1_ + cursor_x_ - 1, win_y1_ + cursor_y_ - 1});
}

}  // namespace zelmor

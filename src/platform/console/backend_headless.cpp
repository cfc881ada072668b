/*
 * Replays queued keys in order and gathers written text in memory, text_out extending the last
 * line and line_end opening the next.
 */
#include "platform/console/backend_headless.h"

#include <stdexcept>

namespace zelmor {

void HeadlessTerminal::type(std::initializer_list<keys::KeyEvent> events) {
  for (auto e : events) script_.push_back(e);
}

void HeadlessTerminal::type_text(const std::string& cp437_text) {
  // Where char is signed, byte 0x82 would otherwise be -126, not 130.
  for (char c : cp437_text) script_.push_back(static_cast<uint8_t>(c));
}

std::string HeadlessTerminal::transcript() const {
  std::string all;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) all += '\n';
    all += lines_[i];
  }
  return all;
}

void HeadlessTerminal::text_out(std::string_view bytes) {
  // lines_ starts with one empty string and never shrinks, so back() is valid.
  lines_.back().append(bytes);
}

void HeadlessTerminal::line_end() {
  lines_.emplace_back();
}

keys::KeyEvent HeadlessTerminal::wait_key() {
  if (script_.empty()) {
    ++escapes_after_script_;
    // The count never resets, even after more typing: 10000 Escapes are returned, then the next
    // throws.
    if (escapes_after_script_ > 10000) throw std::runtime_error("headless: screen loops on Escape");
    return keys::kEscape;
  }
  const keys::KeyEvent e = script_.front();
  script_.pop_front();
  return e;
}

std::string screen_text(const ScreenType& screen, int row, int from, int to) {
  std::string text;
  // Columns 3 to 5 read indexes 2, 3 and 4.
  for (int col = from; col <= to; ++col) text += static_cast<char>(screen[row - 1][col - 1].cp437);
  return text;
}

}  // namespace zelmor

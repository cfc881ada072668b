// The headless terminal of the tests: keys come from a script, the screen is
// read back from the console's cells, and the text written through the
// console is recorded line by line. An exhausted script reads as Escape, so
// no screen can wait forever.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/console/terminal.h"

namespace zelmor {

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(int video_mode = 3) : video_mode_(video_mode) {}

  void set_video_mode(int mode) { video_mode_ = mode; }
  // Appends keys: plain bytes, or keys::extended(scan).
  void type(std::initializer_list<keys::KeyEvent> events);
  void type_text(const std::string& cp437_text);
  size_t keys_left() const { return script_.size(); }

  // Lines written through the console; the last element is the unfinished line.
  const std::vector<std::string>& lines() const { return lines_; }
  std::string transcript() const;  // all lines joined with '\n'
  int presents() const { return presents_; }
  int escapes_after_script() const { return escapes_after_script_; }

  int video_mode() const override { return video_mode_; }
  void text_out(std::string_view bytes) override;
  void cells_out(std::string_view bytes) override { text_out(bytes); }
  void line_end() override;
  void present(const ScreenType&, const CursorState&) override { ++presents_; }
  keys::KeyEvent wait_key() override;
  bool key_waiting() override { return !script_.empty(); }

 private:
  int video_mode_;
  std::deque<keys::KeyEvent> script_;
  std::vector<std::string> lines_{std::string()};
  int presents_ = 0;
  int escapes_after_script_ = 0;
};

// Reads the characters of one screen row (1..25), columns from..to (1..80).
std::string screen_text(const ScreenType& screen, int row, int from = 1, int to = kScreenColumns);

}  // namespace zelmor

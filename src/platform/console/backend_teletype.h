// The teletype: how the console shows itself when standard input or output
// is not a terminal (pipes, files, scripts), or the terminal cannot place the
// cursor. Text written through the console goes out in order as UTF-8, one
// newline per line end, as long as it runs on like lines. A screen laid out
// by position (see Drawing) goes out instead, whole, at the next key wait: its
// 25 rows as plain lines (UTF-8 in a UTF-8 locale, else ASCII), trailing
// blanks dropped. Text written after a jump is held until the key wait shows
// which of the two it was. Colours are never shown. Keys come from the input
// with the same decoding as the full screen; once the input has ended every
// wait reads Escape, so no screen can wait forever. Takes descriptors so tests
// can drive it with pipes.
#pragma once

#include <termios.h>

#include <deque>
#include <string>

#include "platform/console/key_decoder.h"
#include "platform/console/terminal.h"

namespace zelmor {

class TeletypeTerminal : public Terminal {
 public:
  // When `in_fd` is a terminal it is switched to reading key by key without
  // echo and without turning the Enter key into a line end (signals stay on)
  // until restore(); its 10 is then Ctrl-J, not Enter.
  // `utf8`: screens go out in UTF-8 rather than ASCII.
  TeletypeTerminal(int in_fd, int out_fd, bool utf8 = true);
  ~TeletypeTerminal() override;
  TeletypeTerminal(const TeletypeTerminal&) = delete;
  TeletypeTerminal& operator=(const TeletypeTerminal&) = delete;

  int video_mode() const override { return 3; }
  bool shows_screen() const override { return false; }
  void text_out(std::string_view cp437_bytes) override;
  void cells_out(std::string_view cp437_bytes) override;
  void line_end() override;
  void drawing(Drawing how) override;
  void present(const ScreenType& screen, const CursorState& cursor) override;
  keys::KeyEvent wait_key() override;
  bool key_waiting() override;
  void restore() override;
  int output_error() const override { return output_error_; }

 private:
  enum class Read { kData, kQuiet, kEnd };
  Read read_input(int timeout_ms);
  void decode_ready(bool quiet);
  void flush_output(bool may_end_run);
  // At a key wait or the end: what was drawn since the last key wait goes out.
  void release_drawing(bool at_key_wait);

  // What the output since the last key wait is: lines, text held after a
  // jump, or a screen laid out by position.
  enum class Flow { kLines, kHeld, kLayout };

  int in_fd_;
  int out_fd_;
  keys::KeyDecoder decoder_;
  std::deque<keys::KeyEvent> keys_;
  bool input_ended_ = false;
  std::string output_;
  bool utf8_;
  Flow flow_ = Flow::kLines;
  std::string held_;          // text written since a jump
  ScreenType last_screen_{};  // as last presented, while the flow is kLayout
  int output_error_ = 0;      // errno of the write that failed; nothing goes out after it
  bool tty_changed_ = false;
  termios saved_tty_{};
};

}  // namespace zelmor

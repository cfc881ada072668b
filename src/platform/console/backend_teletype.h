// The teletype: how the console shows itself when standard input or output
// is not a terminal (pipes, files, scripts). Text written through the console
// goes out in order as UTF-8, one newline per line end; positioning, clearing
// and colours are not shown. Keys come from the input with the same decoding
// as the full screen; once the input has ended every wait reads Escape, so no
// screen can wait forever. Takes descriptors so tests can drive it with pipes.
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
  TeletypeTerminal(int in_fd, int out_fd);
  ~TeletypeTerminal() override;
  TeletypeTerminal(const TeletypeTerminal&) = delete;
  TeletypeTerminal& operator=(const TeletypeTerminal&) = delete;

  int video_mode() const override { return 3; }
  void text_out(std::string_view cp437_bytes) override;
  void line_end() override;
  void present(const ScreenType& screen, const CursorState& cursor) override;
  keys::KeyEvent wait_key() override;
  bool key_waiting() override;
  void restore() override;

 private:
  enum class Read { kData, kQuiet, kEnd };
  Read read_input(int timeout_ms);
  void decode_ready(bool quiet);
  void flush_output(bool may_end_run);

  int in_fd_;
  int out_fd_;
  keys::KeyDecoder decoder_;
  std::deque<keys::KeyEvent> keys_;
  bool input_ended_ = false;
  std::string output_;
  bool output_broken_ = false;
  bool tty_changed_ = false;
  termios saved_tty_{};
};

}  // namespace zelmor

// Output is buffered and written at every line end and before every key wait,
// so a pipe sees each line as the program finishes it. A reader that has gone
// away (EPIPE), or a full disk, silences the output instead of ending the
// run; the failure is kept for the shell to report. Console control
// bytes keep their meaning (10 newline, 13 carriage return, 8 backspace, 7 is
// dropped) in text; every other byte, and every byte written as a cell, goes
// out as the glyph the screen would show.
// Only a key wait shows a laid-out screen: a program polling for keys while
// it works (KeyPressed) would otherwise print the same screen over and over.
#include "platform/console/backend_teletype.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/console/cell_glyph.h"
#include "platform/console/cp437.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

void append_text(std::string& out, unsigned char byte) {
  switch (byte) {
    case 7:
      return;
    case 8:
      out += '\b';
      return;
    case 10:
      out += '\n';
      return;
    case 13:
      out += '\r';
      return;
    default:
      cp437::append_utf8(out, cp437::glyph(byte));
  }
}

}  // namespace

TeletypeTerminal::TeletypeTerminal(int in_fd, int out_fd, bool utf8)
    : in_fd_(in_fd), out_fd_(out_fd), utf8_(utf8) {
  if (isatty(in_fd_) && tcgetattr(in_fd_, &saved_tty_) == 0) {
    termios raw = saved_tty_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // The Enter key arrives as itself (13), so Ctrl-J (10) can be told from it.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tty_changed_ = tcsetattr(in_fd_, TCSANOW, &raw) == 0;  // keeps type-ahead
  }
  if (tty_changed_) decoder_ = keys::KeyDecoder(keys::Source::kTerminal);
}

TeletypeTerminal::~TeletypeTerminal() {
  restore();
}

void TeletypeTerminal::text_out(std::string_view cp437_bytes) {
  if (flow_ == Flow::kLayout) return;
  std::string& to = flow_ == Flow::kHeld ? held_ : output_;
  for (char c : cp437_bytes) append_text(to, static_cast<unsigned char>(c));
}

void TeletypeTerminal::cells_out(std::string_view cp437_bytes) {
  if (flow_ == Flow::kLayout) return;
  std::string& to = flow_ == Flow::kHeld ? held_ : output_;
  for (char c : cp437_bytes) cp437::append_utf8(to, cp437::glyph(static_cast<unsigned char>(c)));
}

void TeletypeTerminal::line_end() {
  if (flow_ == Flow::kLines) {
    output_ += '\n';
    flush_output(true);
  } else if (flow_ == Flow::kHeld) {
    held_ += '\n';
  }
}

// The line being written when drawing leaves the flow belongs to what
// follows: it is held with it (output_ holds only what is not yet written).
void TeletypeTerminal::drawing(Drawing how) {
  if (flow_ == Flow::kLines) {
    held_ = std::move(output_);
    output_.clear();
  }
  if (how == Drawing::kLayout) {
    flow_ = Flow::kLayout;
    held_.clear();
  } else if (flow_ == Flow::kLines) {
    flow_ = Flow::kHeld;
  }
}

void TeletypeTerminal::present(const ScreenType& screen, const CursorState&) {
  if (flow_ == Flow::kLayout) last_screen_ = screen;
  flush_output(true);
}

void TeletypeTerminal::release_drawing(bool at_key_wait) {
  if (flow_ == Flow::kHeld) output_ += held_;
  if (flow_ == Flow::kLayout && at_key_wait) {
    for (const ScreenRow& row : last_screen_) output_ += row_as_text(row, utf8_) + '\n';
  }
  held_.clear();
  flow_ = Flow::kLines;
}

void TeletypeTerminal::restore() {
  release_drawing(false);
  flush_output(false);
  if (tty_changed_) {
    tcsetattr(in_fd_, TCSAFLUSH, &saved_tty_);
    tty_changed_ = false;
  }
}

void TeletypeTerminal::flush_output(bool may_end_run) {
  size_t done = 0;
  while (done < output_.size() && output_error_ == 0) {
    const ssize_t n = ::write(out_fd_, output_.data() + done, output_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      output_.erase(0, done);  // what went out stays out if the run ends here
      done = 0;
      if (may_end_run) signals::check();
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, -1);
    } else {
      output_error_ = n < 0 ? errno : EIO;  // EPIPE, a full disk: nobody can read it
    }
  }
  output_.clear();
}

TeletypeTerminal::Read TeletypeTerminal::read_input(int timeout_ms) {
  if (input_ended_) return Read::kEnd;
  for (;;) {
    signals::check();
    pollfd p[2] = {{in_fd_, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
    const int ready = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (p[1].revents & POLLIN)) {
      signals::drain_wake_fd();
      signals::check();
      if (p[0].revents == 0) continue;  // the signal is held: keep waiting
    }
    if (ready == 0) return Read::kQuiet;
    char bytes[256];
    const ssize_t n = ready < 0 ? -1 : ::read(in_fd_, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) {
      signals::check();
      continue;
    }
    if (n < 0 && errno == EAGAIN) return Read::kQuiet;
    if (n <= 0) {
      input_ended_ = true;
      return Read::kEnd;
    }
    decoder_.feed(std::string_view(bytes, static_cast<size_t>(n)));
    return Read::kData;
  }
}

void TeletypeTerminal::decode_ready(bool quiet) {
  while (const auto key = decoder_.next(quiet)) keys_.push_back(*key);
}

bool TeletypeTerminal::key_waiting() {
  while (keys_.empty()) {
    const bool escape = decoder_.holds_escape();
    const Read r = read_input(escape ? keys::kEscapeDelayMs : 0);
    if (r == Read::kData) {
      decode_ready(false);
      continue;
    }
    if (r == Read::kEnd || escape) decode_ready(true);
    break;
  }
  return !keys_.empty();
}

keys::KeyEvent TeletypeTerminal::wait_key() {
  release_drawing(true);
  flush_output(true);
  while (keys_.empty()) {
    const Read r = read_input(decoder_.holds_escape() ? keys::kEscapeDelayMs : -1);
    decode_ready(r != Read::kData);
    if (r == Read::kEnd && keys_.empty()) return keys::kEscape;
  }
  const keys::KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zelmor

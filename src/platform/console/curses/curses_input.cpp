// Keys through the library's own decoding: what has arrived is read at once
// and handed to the library's queue, the library's key codes become PC keys
// (curses_keys), and only a sequence the terminal's description does not
// name is decoded here. See curses_terminal.h.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/cp437.h"
#include "platform/console/curses/curses_keys.h"
#include "platform/console/curses/curses_terminal.h"
#include "platform/console/key_decoder.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

// Waits until the terminal has input, or a signal was noted. A signal that
// is held (or a window size change) reads as false: look again.
bool input_ready() {
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  if (poll(p, p[1].fd >= 0 ? 2 : 1, -1) < 0) return false;
  if (p[1].revents & POLLIN) {
    signals::drain_wake_fd();
    signals::check();
  }
  return p[0].revents != 0;
}

}  // namespace

// The terminal given back as at the end of a run, the process stopped, and
// the screen drawn whole once it is continued.
void CursesTerminal::suspend() {
  endwin();
  signals::stop_until_continued();
  redraw_all_ = true;
  present(last_given(), cursor_);
}

// While the notice shows, only the keys that leave reach the program.
void CursesTerminal::drop_keys_while_too_small() {
  if (!too_small()) return;
  std::erase_if(ahead_, [](keys::KeyEvent k) { return k != keys::kEscape && k != keys::kCtrlC; });
}

// A run taking the terminal over is handed the modes this run found, to
// give back at its end; the terminal keeps this run's modes and the screen
// stays as drawn. Should the step return, this run goes on.
void CursesTerminal::run_before_first_input() {
  const std::function<void()> step = std::move(before_input_);
  before_input_ = nullptr;
  carry_terminal_modes(found_modes_);
  step();
  carry_terminal_modes({});
}

int CursesTerminal::read(wint_t& ch, bool wait) {
  if (before_input_) run_before_first_input();
  nodelay(stdscr, TRUE);
  if (!wait) return get_wch(&ch);
  for (;;) {
    // First what curses already holds (typed ahead, a resize), then a wait
    // that a signal can always interrupt.
    nodelay(stdscr, TRUE);
    int status = get_wch(&ch);
    if (status != ERR) return status;
    signals::check();
    if (signals::take_terminal_stop()) suspend();
    if (!input_ready()) continue;
    const int handed = hand_over_input();
    if (handed < 0) return ERR;         // the terminal is gone
    if (handed == 0) signals::check();  // ends the run when a signal interrupted the read
  }
}

// What has arrived, in one read, handed to the library in the order it came:
// the library decodes it from its own queue exactly as it would have read it
// from the terminal, where it takes a byte and a look at the input at a time
// (seven system calls for PgDn's four bytes). Called only when the library
// holds nothing: its read has just found no input. The library's queue gives
// back the byte pushed last first. 1: bytes handed over; 0: nothing yet (the
// read was interrupted); -1: the terminal is gone.
int CursesTerminal::hand_over_input() {
  unsigned char bytes[32];
  const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) return -1;
  for (ssize_t i = n; i-- > 0;) ungetch(bytes[i]);
  return 1;
}

void CursesTerminal::after_escape() {
  wint_t ch;
  const int status = read(ch, false);
  if (status == OK && (ch == '[' || ch == 'O')) return read_sequence(static_cast<char>(ch));
  if (status == OK && ch < 128) {
    if (const auto alt = keys::alt_key(static_cast<unsigned char>(ch))) {
      ahead_.push_back(*alt);
      return;
    }
  }
  ahead_.push_back(keys::kEscape);
  if (status != ERR) take(status, ch);  // Escape and then another key: both count
}

// A sequence the terminal description does not name: decoded here, so that
// its bytes never arrive as stray characters.
void CursesTerminal::read_sequence(char introducer) {
  keys::KeyDecoder decoder(keys::Source::kTerminal);
  const char start[] = {'\x1b', introducer};
  decoder.feed(std::string_view(start, 2));
  for (;;) {
    while (const auto k = decoder.next(false)) ahead_.push_back(*k);
    if (!decoder.holds_bytes()) return;
    wint_t ch;
    const int status = read(ch, false);
    if (status == OK && ch < 128) {
      const char c = static_cast<char>(ch);
      decoder.feed(std::string_view(&c, 1));
      continue;
    }
    while (const auto k = decoder.next(true)) ahead_.push_back(*k);
    if (status != ERR) take(status, ch);
    return;
  }
}

void CursesTerminal::take(int status, wint_t ch) {
  if (status == KEY_CODE_YES) {
    const int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      redraw_all_ = true;
      present(last_given(), cursor_);
    } else if (const auto k = curses_keys::key_of_code(code)) {
      ahead_.push_back(*k);
    }
  } else if (ch == 27) {
    after_escape();
  } else if (ch < 128) {
    ahead_.push_back(keys::plain_key(static_cast<unsigned char>(ch), keys::Source::kTerminal));
  } else {
    ahead_.push_back(cp437::from_unicode_or_question(static_cast<char32_t>(ch)));
  }
}

keys::KeyEvent CursesTerminal::wait_key() {
  while (ahead_.empty()) {
    if (!active_) return keys::kEscape;
    wint_t ch;
    const int status = read(ch, true);
    if (status == ERR) return keys::kEscape;
    take(status, ch);
    drop_keys_while_too_small();
  }
  const keys::KeyEvent k = ahead_.front();
  ahead_.pop_front();
  return k;
}

bool CursesTerminal::key_waiting() {
  while (ahead_.empty() && active_) {
    wint_t ch;
    const int status = read(ch, false);
    if (status == ERR) {
      signals::check();
      break;
    }
    take(status, ch);
    drop_keys_while_too_small();
  }
  return !ahead_.empty();
}

}  // namespace zelmor

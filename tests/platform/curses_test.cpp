// The full screen on a pseudo-terminal: a child process takes the terminal
// through make_curses_terminal and reports what it decides (video mode) and
// the keys it reads, while the test types bytes as a terminal would send
// them. Each key is typed only after the previous one came back, so a lone
// Escape is decided by the pause, as with a person at the keyboard.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/curses/curses_backend.h"

namespace zelmor {
namespace {

constexpr int kNoTerminal = -1;

struct Typed {
  std::string bytes;
  keys::KeyEvent key;
};

struct PtyOptions {
  const char* locale = "C.UTF-8";
  unsigned short columns = 80;
  unsigned short rows = 25;
  bool stand_in = false;  // through make_curses_terminal_with_stand_in
};

// Runs in the child: reports the video mode, then one event per key read.
[[noreturn]] void child(int report_fd, size_t keys_to_read, bool stand_in) {
  auto terminal = stand_in ? make_curses_terminal_with_stand_in() : make_curses_terminal();
  const int mode = terminal ? terminal->video_mode() : kNoTerminal;
  if (write(report_fd, &mode, sizeof mode) != sizeof mode || !terminal) _exit(0);
  Console console(*terminal);
  console.Write("\xC9\xCD\xBB caf\x82");
  ScreenRow& row = console.total_screen()[2];
  row[0] = {0x82, 7, U'é'};
  row[1] = {'?', 7, U'中', 2};
  row[2] = {' ', 7, 0, 0};
  row[3] = {'?', 7, U'Ř'};
  console.flush();
  for (size_t i = 0; i < keys_to_read; ++i) {
    const keys::KeyEvent key = terminal->wait_key();
    if (write(report_fd, &key, sizeof key) != sizeof key) break;
  }
  terminal->restore();
  _exit(0);
}

class PtyRun {
 public:
  PtyRun(const char* term, const char* no_color, size_t keys_to_read, PtyOptions options = {}) {
    const char* locale = options.locale;
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      close(fds[0]);
      setenv("TERM", term, 1);
      setenv("LANG", locale, 1);
      setenv("LC_ALL", locale, 1);
      if (no_color) {
        setenv("NO_COLOR", no_color, 1);
      } else {
        unsetenv("NO_COLOR");
      }
      child(fds[1], keys_to_read, options.stand_in);
    }
    close(fds[1]);
    report_ = fds[0];
    // The child's screen output must be read, or it blocks once the
    // terminal's buffer is full.
    drain_ = std::thread([this] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(master_, buffer, sizeof buffer)) > 0) {
        const std::lock_guard<std::mutex> hold(output_lock_);
        output_.append(buffer, size_t(n));
      }
    });
  }
  ~PtyRun() { finish(); }

  // Waits for the child to end; then everything it wrote to the terminal.
  const std::string& finish() {
    if (pid_ < 0) return output_;
    close(report_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    drain_.join();  // the terminal reads EOF or EIO once the child is gone
    close(master_);
    return output_;
  }

  // The next report; a child that stops reporting fails the test, not hangs it.
  std::optional<int> report() {
    pollfd p{report_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return std::nullopt;
    int value;
    if (read(report_, &value, sizeof value) != sizeof value) return std::nullopt;
    return value;
  }
  // Waits until `text` has been written to the terminal behind the first
  // `after`; false when it has not come within 10 seconds.
  bool wait_for_output(const std::string& text, const std::string& after) {
    for (int i = 0; i < 1000; ++i) {
      {
        const std::lock_guard<std::mutex> hold(output_lock_);
        const size_t from = output_.find(after);
        if (from != std::string::npos && output_.find(text, from) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  void type(const std::string& bytes) {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  std::thread drain_;
  std::mutex output_lock_;
  std::string output_;
};

TEST(CursesTerminal, VideoModeFollowsTheTerminalsColoursAndNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    int mode;
  };
  for (const Case& c : {Case{"xterm-256color", nullptr, 3},
                        {"xterm-256color", "1", 7},
                        {"xterm-256color", "", 3},
                        {"linux", nullptr, 3},
                        {"vt100", nullptr, 7},
                        {"nosuchterminal", nullptr, kNoTerminal},
                        {"dumb", nullptr, kNoTerminal}}) {
    PtyRun run(c.term, c.no_color, 0);
    EXPECT_EQ(run.report(), c.mode) << c.term << " NO_COLOR=" << (c.no_color ? c.no_color : "-");
  }
}

void expect_keys(const char* term, const std::vector<Typed>& typed) {
  PtyRun run(term, nullptr, typed.size());
  ASSERT_NE(run.report(), kNoTerminal);
  for (const Typed& t : typed) {
    run.type(t.bytes);
    EXPECT_EQ(run.report(), t.key) << term << " " << testing::PrintToString(t.bytes);
  }
}

TEST(CursesTerminal, CharactersShowAsTheirGlyphsOrAsciiWithoutUnicode) {
  PtyRun utf8("xterm-256color", nullptr, 0);
  EXPECT_EQ(utf8.report(), 3);
  EXPECT_NE(utf8.finish().find("╔═╗ café"), std::string::npos);
  PtyRun plain("xterm-256color", nullptr, 0, {.locale = "C"});
  EXPECT_EQ(plain.report(), 3);
  const std::string& shown = plain.finish();
  EXPECT_NE(shown.find(" cafe"), std::string::npos);
  EXPECT_EQ(shown.find("╔"), std::string::npos);
}

TEST(CursesTerminal, CodePointsShowAsThemselvesOrAsTheirNearestByteWithoutUnicode) {
  PtyRun utf8("xterm-256color", nullptr, 0);
  EXPECT_EQ(utf8.report(), 3);
  EXPECT_NE(utf8.finish().find("é中"), std::string::npos);
  EXPECT_NE(utf8.finish().find("Ř"), std::string::npos);
  PtyRun plain("xterm-256color", nullptr, 0, {.locale = "C"});
  EXPECT_EQ(plain.report(), 3);
  EXPECT_NE(plain.finish().find("e?"), std::string::npos);
  EXPECT_EQ(plain.finish().find("中"), std::string::npos);
}

TEST(CursesTerminal, ATypeWithoutAnEntryIsStoodInForAndNamedOnceWhenRestored) {
  const std::string note = "zelmor: TERM=nosuchterminal has no terminfo entry here; used ";
  PtyRun unknown("nosuchterminal", nullptr, 0, {.stand_in = true});
  EXPECT_EQ(unknown.report(), 3);
  const std::string& shown = unknown.finish();
  const size_t at = shown.find(note + "xterm-256color");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(shown.find(note, at + 1), std::string::npos);
  EXPECT_GT(at, shown.find("café"));  // after the screen, not under it
  // TERM is anyone's text: its controls are shown, never sent.
  PtyRun hostile("no\x1b]0;X\x07such", nullptr, 0, {.stand_in = true});
  EXPECT_EQ(hostile.report(), 3);
  EXPECT_NE(hostile.finish().find("zelmor: TERM=no^[]0;X^Gsuch has no terminfo entry here"),
            std::string::npos);
  // A type with an entry is used as it is, even one that cannot place the cursor.
  for (const char* term : {"xterm-256color", "dumb"}) {
    PtyRun known(term, nullptr, 0, {.stand_in = true});
    EXPECT_EQ(known.report(), std::string(term) == "dumb" ? kNoTerminal : 3) << term;
    EXPECT_EQ(known.finish().find("terminfo"), std::string::npos) << term;
  }
}

TEST(CursesTerminal, ASmallTerminalShowsTheSizeNeededAndLetsOnlyLeavingKeysThrough) {
  PtyRun run("xterm-256color", nullptr, 3, {.columns = 60, .rows = 20});
  ASSERT_EQ(run.report(), 3);
  run.type("x");
  run.type("\x03");
  EXPECT_EQ(run.report(), 3);  // the x was dropped
  run.type("y\x1b");
  EXPECT_EQ(run.report(), keys::kEscape);
  run.resize(80, 25);
  // The key is typed once the screen has been drawn again at the new size.
  ASSERT_TRUE(
      run.wait_for_output("café", "Zelmor needs at least an 80x24 terminal; this one is 60x20."));
  run.type("z");
  EXPECT_EQ(run.report(), 'z');
  const std::string& shown = run.finish();
  const size_t notice = shown.find("Zelmor needs at least an 80x24 terminal; this one is 60x20.");
  EXPECT_NE(notice, std::string::npos);
  EXPECT_GT(shown.find("café"), notice);
}

TEST(CursesTerminal, KeysArriveAsDosCodes) {
  using keys::extended;
  expect_keys("xterm-256color", {{"\x1b[A", extended(keys::kUp)},
                                 {"\x1bOB", extended(keys::kDown)},
                                 {"\x1b[6~", extended(keys::kPgDn)},
                                 {"\x1bOP", extended(keys::kF1)},
                                 {"\x1b[21~", extended(keys::kF10)},
                                 {"\x1b[1~", extended(keys::kHome)},
                                 {"\x1b[4~", extended(keys::kEnd)},
                                 {"\x1b[1;5A", extended(141)},
                                 {"\x1bx", extended(keys::kAltX)},
                                 {"\x1b", keys::kEscape},
                                 {"\x7f", keys::kBackspace},
                                 {"\r", keys::kEnter},
                                 {"\n", 10},  // Ctrl-J is no Enter on a terminal
                                 {"\x03", keys::kCtrlC},
                                 {std::string("\0", 1), extended(keys::kCtrlAt)},
                                 {"é", 0x82},
                                 {"╔", 0xC9},
                                 {"€", '?'},
                                 {"\x1b[Ea", 'a'},
                                 {"\x1b[99~b", 'b'}});
}

// Keys typed together reach the program in the order typed, however the
// bytes are taken in: a burst of keys, and a sequence cut by where one
// taking-in of bytes (32 of them) ends.
TEST(CursesTerminal, KeysTypedTogetherArriveInTheirOrder) {
  using keys::extended;
  const std::vector<keys::KeyEvent> burst = {extended(keys::kPgDn), 'x', extended(keys::kPgUp),
                                             0x82, keys::kEnter};
  std::vector<keys::KeyEvent> long_burst(30, 'a');
  long_burst.push_back(extended(keys::kPgDn));
  long_burst.push_back('b');
  for (const auto& [bytes, expected] : {std::pair{std::string("\x1b[6~x\x1b[5~\xC3\xA9\r"), burst},
                                        std::pair{std::string(30, 'a') + "\x1b[6~b", long_burst}}) {
    PtyRun run("xterm-256color", nullptr, expected.size());
    ASSERT_NE(run.report(), kNoTerminal);
    run.type(bytes);
    for (const keys::KeyEvent key : expected) {
      EXPECT_EQ(run.report(), key) << testing::PrintToString(bytes);
    }
  }
}

TEST(CursesTerminal, TheLinuxConsolesFunctionKeys) {
  using keys::extended;
  expect_keys("linux", {{"\x1b[[A", extended(keys::kF1)},
                        {"\x1b[[E", extended(63)},
                        {"\x1b[1~", extended(keys::kHome)},
                        {"\x1b[4~", extended(keys::kEnd)},
                        {"\x1b[A", extended(keys::kUp)}});
}

}  // namespace
}  // namespace zelmor

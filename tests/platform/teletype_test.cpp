// The teletype through real pipes: console text comes out in order as UTF-8
// with line ends as newlines, a screen laid out by position comes out whole
// at the key wait as trimmed lines, keys are decoded from the input, the end
// of the input reads as Escape for ever, and a terminal on the input is put
// back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/console/backend_headless.h"
#include "platform/console/backend_teletype.h"
#include "platform/console/console.h"
#include "platform/process/run_end.h"
#include "platform/process/signals.h"
#include "support/ends_run.h"

namespace zelmor {
namespace {

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_end = fds[0], write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  std::string drain() {
    close_write();
    std::string all;
    char chunk[4096];
    ssize_t n;
    while ((n = read(read_end, chunk, sizeof chunk)) > 0) all.append(chunk, size_t(n));
    return all;
  }
};

TEST(Teletype, ConsoleTextComesOutInOrderWithoutPositioning) {
  Pipe in, out;
  in.close_write();
  {
    TeletypeTerminal tty(in.read_end, out.write_end);
    Console console(tty);
    console.TextColor(kWhite);
    console.TextBackground(kBlue);
    console.ClrScr();
    console.GotoXY(30, 12);
    console.WriteLn("Export All Files?");
    console.GotoXY(30, 13);
    console.Write("caf\x82 ");
    console.WriteInt(42, 4);
    console.Write("\xC9");
    console.WriteLn();
    console.Write("no line end");
    console.flush();
  }
  EXPECT_EQ(out.drain(), "Export All Files?\ncafé   42╔\nno line end");
}

// Cells are never obeyed: a stored name's CR, LF and BS show as glyphs and
// the line goes on, on the screen as in the teletype's lines.
TEST(Teletype, CellsShowTheirControlBytesAsGlyphs) {
  Pipe in, out;
  in.close_write();
  {
    TeletypeTerminal tty(in.read_end, out.write_end);
    Console console(tty);
    console.ClrScr();
    console.Write("Exporting ");
    console.WriteCells("A\rB\nC\bD\x07");
    console.WriteLn();
    EXPECT_EQ(screen_text(console.total_screen(), 1, 1, 18), "Exporting A\rB\nC\bD\x07");
    EXPECT_EQ(screen_text(console.total_screen(), 2, 1, 1), " ");
    console.flush();
  }
  EXPECT_EQ(out.drain(), "Exporting A♪B◙C◘D•\n");
}

// A screen like the catalogue's: a banner, a narrow window, columns filled
// one after another.
void draw_page(Console& console) {
  console.ClrScr();
  console.Write("Banner");
  console.GotoXY(1, 2);
  console.Write("caf\x82 \xC9\xCD");
  console.Window(15, 4, 80, 25);
  console.WriteLn("in the window");
  console.Window(1, 1, 80, 25);
  console.GotoXY(30, 6);
  console.Write("NAME.TXT");
  console.GotoXY(1, 6);
  console.Write("size");
}

std::string page_lines(const std::string& row2) {
  std::string rows = "Banner\n" + row2 + "\n\n              in the window\n\n" +
                     "size                         NAME.TXT\n";
  for (int row = 7; row <= 25; ++row) rows += '\n';
  return rows;
}

TEST(Teletype, ALaidOutScreenComesOutAtTheKeyWaitAsItsRows) {
  for (const bool utf8 : {true, false}) {
    Pipe in, out;
    in.send("x");
    in.close_write();
    {
      TeletypeTerminal tty(in.read_end, out.write_end, utf8);
      Console console(tty);
      console.WriteLn("Importing A.TXT");
      draw_page(console);
      console.flush();
      EXPECT_TRUE(console.KeyPressed());  // a look for keys shows nothing yet
      EXPECT_EQ(console.ReadKey(), 'x');
      console.ClrScr();
      console.WriteLn("after the key");
      console.GotoXY(5, 5);
      console.Write("drawn, but no key wait follows");
      console.total_screen()[0][0].cp437 = 'Z';
    }
    EXPECT_EQ(out.drain(),
              "Importing A.TXT\n" + page_lines(utf8 ? "café ╔═" : "cafe +=") + "after the key\n")
        << utf8;
  }
}

TEST(Teletype, EveryKeyWaitAfterALayoutShowsTheScreenAgain) {
  Pipe in, out;
  in.close_write();
  {
    TeletypeTerminal tty(in.read_end, out.write_end);
    Console console(tty);
    draw_page(console);
    EXPECT_EQ(console.ReadKey(), keys::kEscape);
    EXPECT_EQ(console.ReadKey(), keys::kEscape);  // nothing drawn: nothing again
    console.GotoXY(1, 1);
    console.Write("Again!");
    EXPECT_EQ(console.ReadKey(), keys::kEscape);
  }
  std::string again = page_lines("café ╔═");
  again.replace(0, 6, "Again!");
  EXPECT_EQ(out.drain(), page_lines("café ╔═") + again);
}

TEST(Teletype, TextAfterAJumpForwardStillComesOutAsLines) {
  Pipe in, out;
  in.send("y");
  in.close_write();
  {
    TeletypeTerminal tty(in.read_end, out.write_end);
    Console console(tty);
    console.Write("half a line, ");
    console.ClrScr();
    console.GotoXY(30, 12);
    console.WriteLn("Export All Files?");
    console.GotoXY(30, 13);
    console.WriteLn("   <Y>es  <N>o   ");
    EXPECT_EQ(console.ReadKey(), 'y');
    console.WriteLn("Exporting A.TXT");
  }
  EXPECT_EQ(out.drain(), "half a line, Export All Files?\n   <Y>es  <N>o   \nExporting A.TXT\n");
}

TEST(Teletype, ControlBytesKeepTheirConsoleMeaning) {
  Pipe in, out;
  {
    TeletypeTerminal tty(in.read_end, out.write_end);
    tty.text_out(
        std::string("a\x07"
                    "b\rc\nd\x08"
                    "e\x01\x00\xFF|",
                    13));
    tty.restore();
  }
  EXPECT_EQ(out.drain(), "ab\rc\nd\be☺  |");
}

TEST(Teletype, KeysAreDecodedAndTheEndOfInputIsEscapeForEver) {
  Pipe in, out;
  in.send("y\x1b[6~\xC3\xA9\r\n");
  in.close_write();
  TeletypeTerminal tty(in.read_end, out.write_end);
  Console console(tty);
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 'y');
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_TRUE(console.KeyPressed());  // the scan code is still waiting
  EXPECT_EQ(console.ReadKey(), keys::kPgDn);
  EXPECT_EQ(console.ReadKey(), 0x82);
  EXPECT_EQ(console.ReadKey(), keys::kEnter);
  // Nothing was typed after the end: no key waits, but every read is Escape.
  EXPECT_FALSE(console.KeyPressed());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(console.ReadKey(), keys::kEscape);
  EXPECT_FALSE(console.KeyPressed());
}

TEST(Teletype, AScriptsLineEndsAreEnterHoweverThePipeCutsThem) {
  Pipe in, out;
  TeletypeTerminal tty(in.read_end, out.write_end);
  in.send("y\r");
  EXPECT_EQ(tty.wait_key(), 'y');
  EXPECT_EQ(tty.wait_key(), keys::kEnter);
  in.send("\nn\n");
  EXPECT_EQ(tty.wait_key(), 'n');
  EXPECT_EQ(tty.wait_key(), keys::kEnter);
  in.close_write();
  EXPECT_EQ(tty.wait_key(), keys::kEscape);
}

TEST(Teletype, APauseEndsALoneEscapeButNotHalfACharacter) {
  Pipe in, out;
  in.send("\x1b");
  TeletypeTerminal tty(in.read_end, out.write_end);
  // The input stays open: the Escape is decided by the pause, not the end.
  EXPECT_TRUE(tty.key_waiting());
  EXPECT_EQ(tty.wait_key(), keys::kEscape);
  in.send("\x1bx");
  EXPECT_EQ(tty.wait_key(), keys::extended(keys::kAltX));
  EXPECT_FALSE(tty.key_waiting());
  // Half a character is no key yet, however long the rest takes.
  in.send("\xC3");
  EXPECT_FALSE(tty.key_waiting());
  EXPECT_FALSE(tty.key_waiting());
  in.send("\xA9");
  EXPECT_EQ(tty.wait_key(), 0x82);
}

TEST(Teletype, AReaderThatWentAwaySilencesTheOutput) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  {
    Pipe in, out;
    in.close_write();
    out.close_read();
    TeletypeTerminal tty(in.read_end, out.write_end);
    Console console(tty);
    console.WriteLn("lost");
    console.WriteLn("lost too");
    EXPECT_EQ(console.ReadKey(), keys::kEscape);
  }
  sigaction(SIGPIPE, &old, nullptr);
}

TEST(Teletype, ATerminalOnTheInputReadsKeyByKeyAndIsPutBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Pipe out;
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    TeletypeTerminal tty(slave, out.write_end);
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(during.c_lflag & ISIG);  // Ctrl-C still ends the run
    ASSERT_EQ(write(master, "y", 1), 1);
    EXPECT_EQ(tty.wait_key(), 'y');  // no Enter needed
    // The Enter key arrives as itself; Ctrl-J is a key of its own.
    ASSERT_EQ(write(master, "\r", 1), 1);
    EXPECT_EQ(tty.wait_key(), keys::kEnter);
    ASSERT_EQ(write(master, "a\x0a", 2), 2);
    EXPECT_EQ(tty.wait_key(), 'a');
    EXPECT_EQ(tty.wait_key(), 10);
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(slave);
  close(master);
}

TEST(Teletype, IsWhatTheSystemPicksWhenTheInputIsAPipe) {
  Pipe in;
  in.send("x");
  in.close_write();
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  ASSERT_EQ(dup2(in.read_end, STDIN_FILENO), STDIN_FILENO);
  {
    const auto terminal = make_system_terminal();
    EXPECT_EQ(terminal->video_mode(), 3);
    EXPECT_EQ(terminal->wait_key(), 'x');
    EXPECT_EQ(terminal->wait_key(), keys::kEscape);
  }
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
}

TEST(Teletype, ASignalDuringAKeyWaitEndsTheRun) {
  struct sigaction old {};
  sigaction(SIGHUP, nullptr, &old);
  signals::install();
  Pipe in, out;
  TeletypeTerminal tty(in.read_end, out.write_end);
  const pthread_t waiter = pthread_self();
  std::atomic<bool> done{false};
  // Keeps signalling until the wait has ended, however the threads interleave.
  std::thread sender([&] {
    while (!done) {
      pthread_kill(waiter, SIGHUP);
      usleep(2000);
    }
  });
  EXPECT_THROW(tty.wait_key(), RunEnded);
  done = true;
  sender.join();
  sigaction(SIGHUP, &old, nullptr);
  // A late signal may be noted after the wait ended; take it now.
  test::end_code([] { signals::check(); });
}

}  // namespace
}  // namespace zelmor

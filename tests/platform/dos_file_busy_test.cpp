// A file being executed: opening it for writing waits while another run is
// starting from it, and gives up with "access denied" once the wait is
// longer than any start-up; reading is never in the way. The window is set
// per binding: a long one where the open must outlast the program, short
// ones where it must give up. The program is ended at a step of the wait
// (the fault seam), never after a sleep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using namespace std::chrono_literals;

// A copy of sleep(1) at `path`; the file is busy from the constructor's
// return until end() or the destructor.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path) : path_(path) {
    if (access(path.c_str(), X_OK) != 0) {
      test::write_bytes(path, test::read_bytes("/bin/sleep"));
      chmod(path.c_str(), 0755);
    }
    pid_ = fork();
    if (pid_ == 0) {
      execl(path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    wait_until_started();
  }
  ~RunningProgram() { end(); }
  // Ends the program and waits for it: the file is no longer busy on return.
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Probing by opening for writing could itself make the exec fail, so the
  // process's own view of its program tells when the exec is done. No
  // bound but the program's own end: a loaded machine only starts it later.
  void wait_until_started() {
    char resolved[PATH_MAX];
    if (!realpath(path_.c_str(), resolved)) return;
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      char target[PATH_MAX] = {};
      if (readlink(exe.c_str(), target, sizeof target - 1) > 0 && std::string(target) == resolved) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pid_ = -1;  // it ended without starting
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

bool busy(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd >= 0) close(fd);
  return fd < 0 && errno == ETXTBSY;
}

class DosFileBusyTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("zelmor");
};

// The program ends while the open waits, at the wait's first step (through
// the fault seam): the open is had after that and not before. The window is
// far longer than any test, so only the program's end can let it through.
TEST_F(DosFileBusyTest, AWriteOpenWaitsForAStartToFinish) {
  struct Case {
    const char* what;
    int16_t (*open)(DosFile&);
  };
  const Case cases[] = {
      {"Reset", [](DosFile& f) { return f.Reset(OpenMode::kReadWrite); }},
      {"Rewrite", [](DosFile& f) { return f.Rewrite(); }},
  };
  for (const auto& c : cases) {
    RunningProgram program(path);
    ASSERT_TRUE(busy(path)) << c.what;
    bool ended_while_waiting = false;
    fault::call_nth(fault::Op::kBusyWait, 1, [&] {
      program.end();
      ended_while_waiting = true;
    });
    DosFile f("ZELMOR");
    f.set_busy_window(1h);
    EXPECT_EQ(c.open(f), io::kOk) << c.what;
    EXPECT_TRUE(ended_while_waiting) << c.what << ": opened without waiting";
    EXPECT_TRUE(f.writable()) << c.what;
    fault::reset();
  }
}

// A wait the seam ends is refused as one that outlasted its window.
TEST_F(DosFileBusyTest, AWaitEndedAtAStepIsRefusedAsBusy) {
  RunningProgram program(path);
  ASSERT_TRUE(busy(path));
  fault::fail_nth(fault::Op::kBusyWait, 3, io::kAccessDenied);
  DosFile f("ZELMOR");
  f.set_busy_window(1h);
  EXPECT_EQ(f.Reset(OpenMode::kReadWrite), io::kAccessDenied);
  EXPECT_EQ(f.last_failure().error, ETXTBSY);
  fault::reset();
}

// With a window longer than any test, a read that waited would never end.
TEST_F(DosFileBusyTest, ReadingNeverWaits) {
  RunningProgram program(path);
  ASSERT_TRUE(busy(path));
  DosFile f("ZELMOR");
  f.set_busy_window(1h);
  EXPECT_EQ(f.Reset(OpenMode::kRead), io::kOk);
  EXPECT_TRUE(busy(path)) << "read while the program runs";
}

// Whatever the window (the last case is the default, 2 seconds), a file
// still busy when it ends is refused; no elapsed time is compared, since a
// loaded machine stretches every wait.
TEST_F(DosFileBusyTest, AFileBusyForLongerThanTheWindowIsRefused) {
  RunningProgram program(path);
  ASSERT_TRUE(busy(path));
  for (const auto window : {0ms, 100ms, 2000ms}) {
    DosFile f("ZELMOR");
    if (window != 2000ms) f.set_busy_window(window);
    EXPECT_EQ(f.Reset(OpenMode::kReadWrite), io::kAccessDenied);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.last_failure().error, ETXTBSY);
    EXPECT_EQ(f.last_failure().path, "zelmor");
  }
  EXPECT_TRUE(busy(path)) << "refused while the program still runs";
}

}  // namespace
}  // namespace zelmor

// A file being executed: opening it for writing waits while another run is
// starting from it, and gives up with "access denied" once the wait is
// longer than any start-up; reading is never in the way.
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
#include "support/test_support.h"

namespace zelmor {
namespace {

// A copy of sleep(1) at `path`, running for `seconds`; the file is busy from
// the constructor's return until the program ends.
class RunningProgram {
 public:
  RunningProgram(const std::string& path, const char* seconds) : path_(path) {
    if (access(path.c_str(), X_OK) != 0) {
      test::write_bytes(path, test::read_bytes("/bin/sleep"));
      chmod(path.c_str(), 0755);
    }
    pid_ = fork();
    if (pid_ == 0) {
      execl(path.c_str(), "sleep", seconds, static_cast<char*>(nullptr));
      _exit(127);
    }
    wait_until_started();
  }
  ~RunningProgram() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Probing by opening for writing could itself make the exec fail, so the
  // process's own view of its program tells when the exec is done.
  void wait_until_started() {
    char resolved[PATH_MAX];
    if (!realpath(path_.c_str(), resolved)) return;
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    for (int i = 0; i < 1000; ++i) {
      char target[PATH_MAX] = {};
      if (readlink(exe.c_str(), target, sizeof target - 1) > 0 && std::string(target) == resolved) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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

TEST_F(DosFileBusyTest, AWriteOpenWaitsForAStartToFinish) {
  struct Case {
    const char* what;
    int16_t (*open)(DosFile&);
  };
  const Case cases[] = {
      {"Reset", [](DosFile& f) { return f.Reset(OpenMode::ReadWrite); }},
      {"Rewrite", [](DosFile& f) { return f.Rewrite(); }},
  };
  for (const auto& c : cases) {
    RunningProgram program(path, "0.3");
    ASSERT_TRUE(busy(path)) << c.what;
    DosFile f("ZELMOR");
    EXPECT_EQ(c.open(f), io::kOk) << c.what;
    EXPECT_TRUE(f.writable()) << c.what;
  }
}

TEST_F(DosFileBusyTest, ReadingNeverWaits) {
  RunningProgram program(path, "30");
  ASSERT_TRUE(busy(path));
  DosFile f("ZELMOR");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.Reset(OpenMode::Read), io::kOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
      << "far from the wait of a writer";
}

TEST_F(DosFileBusyTest, AFileBusyForLongerIsRefused) {
  RunningProgram program(path, "30");
  ASSERT_TRUE(busy(path));
  DosFile f("ZELMOR");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.Reset(OpenMode::ReadWrite), io::kAccessDenied);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(f.last_failure().error, ETXTBSY);
  EXPECT_EQ(f.last_failure().path, "zelmor");
}

}  // namespace
}  // namespace zelmor

// A library that a run keeps busy (executing it in place, as every run does
// for the moment it starts): the test container runs in place when asked
// (ZELMOR_NO_REEXEC), and every write of another run meanwhile is refused
// with a reason that says the library is in use, never that it is
// read-only, and names it. Once the run in place has ended, the next run
// finishes what the refused ones left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "shell/process.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

constexpr const char* kSeamed = ZELMOR_SEAMED_CONTAINER;

// The test container started in place in `directory`, showing its
// catalogue in line mode and waiting for a key on a pipe this object holds.
class RunInPlace {
 public:
  RunInPlace(const std::string& lib, const std::string& directory) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      if (::chdir(directory.c_str()) != 0) _exit(127);
      ::setenv("ZELMOR_NO_REEXEC", "1", 1);
      ::setenv("TERM", "dumb", 1);
      ::execl(lib.c_str(), lib.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    keys_ = in[1];
    // Its first screen line: it is executing the library now.
    char first = 0;
    started_ = ::read(out[0], &first, 1) == 1;
    output_ = out[0];
  }
  ~RunInPlace() { stop(); }
  bool started() const { return started_; }
  // Escape, then the end of its input: the catalogue ends.
  void stop() {
    if (pid_ <= 0) return;
    if (keys_ >= 0) {
      const char escape = 27;
      (void)!::write(keys_, &escape, 1);
      ::close(keys_);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(output_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int output_ = -1;
  bool started_ = false;
};

TEST(InPlace, AWriteWhileARunIsInPlaceIsRefusedAsInUse) {
  if (*kSeamed == '\0') GTEST_SKIP() << "no test container (ZELMOR_TEST_SEAMS is off)";
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  test::write_bytes(lib, test::read_bytes(kSeamed));
  ::chmod(lib.c_str(), 0755);
  test::write_bytes(dir.file("a.txt"), test::text_bytes("a\r\n"));
  test::write_bytes(dir.file("b.txt"), test::text_bytes("b\r\n"));
  ASSERT_EQ(test::run_process(lib, "a.txt", dir.path()).status, 0);
  const std::string in_use =
      "zelmor: " + lib + ": in use by a run that is starting or running in place; try again\n";

  RunInPlace held(lib, dir.path());
  ASSERT_TRUE(held.started());
  const test::ProcessResult removal = test::run_process(lib, "--remove A.TXT", dir.path());
  EXPECT_NE(removal.status, 0);
  EXPECT_TRUE(removal.err.ends_with(in_use)) << removal.err;
  const test::ProcessResult import = test::run_process(lib, "b.txt", dir.path());
  EXPECT_NE(import.status, 0);
  EXPECT_TRUE(import.err.ends_with(in_use)) << import.err;
  // The import began a change it could not make: the next writer can roll
  // it back only once the run in place has ended, and says why it waits.
  const test::ProcessResult again = test::run_process(lib, "--remove A.TXT", dir.path());
  EXPECT_EQ(again.status, 2);
  EXPECT_TRUE(again.err.ends_with("zelmor: file write error\n" + in_use)) << again.err;
  for (const test::ProcessResult* run : {&removal, &import, &again}) {
    EXPECT_EQ(run->err.find("read-only"), std::string::npos) << run->err;
    EXPECT_EQ(run->err.find("zelmor: : "), std::string::npos) << run->err;
  }
  held.stop();

  const test::ProcessResult after = test::run_process(lib, "--remove A.TXT", dir.path());
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(test::run_process(lib, "--list=tsv", dir.path()).status, 3) << "nothing stored now";
}

}  // namespace
}  // namespace zelmor

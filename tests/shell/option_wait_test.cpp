// --wait=SECONDS as a script meets it: while another run holds the library,
// the options, the changes from the command line and a run without the full
// screen say that they wait (after half a second, on standard error) and end
// at the bound with status 75 and a reason line; without a bound they wait
// on. A malformed bound is a
// misused option. The other run is this test holding a flock of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/lock_holder.h"
#include "shell/command_table.h"
#include "shell/process.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

class OptionWait : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  int other_run = -1;

  void SetUp() override {
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    chmod(lib.c_str(), 0755);
    test::write_bytes(dir.file("a.txt"), test::text_bytes("alpha\n"));
    ASSERT_EQ(test::run_process(lib, "a.txt", dir.path()).status, 0);
  }
  void TearDown() override {
    if (other_run >= 0) close(other_run);
  }
  void another_run_writes() { another_run_locks(LOCK_EX); }
  void another_run_locks(int operation) {
    if (other_run >= 0) close(other_run);
    other_run = open(lib.c_str(), O_RDONLY);
    ASSERT_EQ(flock(other_run, operation), 0);
  }
};

TEST_F(OptionWait, EveryReaderAndAnImportEndAtTheBoundWith75) {
  another_run_writes();
  const test::Bytes before = test::read_bytes(lib);
  for (const char* args : {"--wait=0 --list", "--wait=0 --list=tsv", "--wait=0 --cat A.TXT",
                           "--wait=0 --grep alpha", "--wait=0 b.txt"}) {
    SCOPED_TRACE(args);
    const test::ProcessResult r = test::run_process(lib, args, dir.path());
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.out.find("alpha"), std::string::npos);
    EXPECT_NE(r.err.find(lib + ": still in use by another run; gave up waiting"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(test::read_bytes(lib), before);
}

TEST_F(OptionWait, TheNoticeComesBeforeTheWaitEnds) {
  another_run_writes();
  const test::ProcessResult r = test::run_process(lib, "--wait=0.6 --list", dir.path());
  EXPECT_EQ(r.status, 75);
  // The other run is this test: the notice names its user.
  const test::Bytes passwd = test::read_bytes("/etc/passwd");
  const size_t notice =
      r.err.find("Waiting for another run of this library to finish... (held by " +
                 user_name(std::string(passwd.begin(), passwd.end()), geteuid()) + ")\n");
  ASSERT_NE(notice, std::string::npos) << r.err;
  EXPECT_LT(notice, r.err.find("gave up waiting"));
}

// A change from the command line takes more than the readers' lock: while
// another run only reads, the change reads the library and then waits for
// the writers' lock, and that wait too says so and keeps the bound.
TEST_F(OptionWait, EveryChangeSaysThatItWaitsAndEndsAtTheBound) {
  const test::Bytes before = test::read_bytes(lib);
  const char* changes[] = {"--remove A.TXT", "--rename A.TXT B.TXT", "--compact"};
  another_run_locks(LOCK_SH);
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    const test::ProcessResult r =
        test::run_process(lib, std::string("--wait=0.6 ") + change, dir.path());
    EXPECT_EQ(r.status, 75);
    const size_t notice = r.err.find("Waiting for another run of this library to finish...");
    ASSERT_NE(notice, std::string::npos) << r.err;
    EXPECT_LT(notice, r.err.find(lib + ": still in use by another run; gave up waiting")) << r.err;
  }
  for (const int other : {LOCK_SH, LOCK_EX}) {
    another_run_locks(other);
    for (const char* change : changes) {
      SCOPED_TRACE(change);
      const test::ProcessResult r =
          test::run_process(lib, std::string("--wait=0 ") + change, dir.path());
      EXPECT_EQ(r.status, 75) << r.err;
    }
  }
  EXPECT_EQ(test::read_bytes(lib), before);
}

TEST_F(OptionWait, AFreeLibraryIsReadAndABadBoundIsMisused) {
  const test::ProcessResult listed = test::run_process(lib, "--wait=2.5 --cat 1", dir.path());
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "alpha\n");
  for (const char* args : {"--wait= --list", "--wait=x --list", "--wait=-1 --list",
                           "--wait=1 --bogus", "--wait=1s --list"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(test::run_process(lib, args, dir.path()).status, kStatusMisused);
  }
}

}  // namespace
}  // namespace zelmor

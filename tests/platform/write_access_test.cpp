// Whether a file may be written, asked up front: it agrees with what a
// write-open would meet, for this user and for another one, and says why not.
#include "platform/files/write_access.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/dos_file.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

// Each test makes files with chosen modes or owners, asks can_write_file about them and compares
// the yes or no, and mostly the FailureReason as well, with what is expected. The first test also
// opens every file through DosFile, so that the answer and a real open cannot drift apart. The
// view of another user comes from a forked child that gives up its ids, because the test process
// needs to stay root for the later rows. Tests that need root or a mount skip themselves where
// these are not to be had.
constexpr uid_t kNobody = 65534;

// The answer as an unprivileged user gives it, from a child process.
bool can_write_as_nobody(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The group ids go first: once the user id is no longer root's, the process may not change its
    // groups.
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(2);
    }
    // _exit leaves without the exit handlers and without flushing the stdio buffers copied from
    // the test runner, whose output could otherwise appear twice.
    _exit(can_write_file(path) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WriteAccessTest : public ::testing::Test {
 protected:
  // The tests use bare names beside dir.file(), so they rely on this directory being the current
  // one while the fixture lives.
  test::TempDir dir;
};

TEST_F(WriteAccessTest, AgreesWithAWriteOpen) {
  mkdir("folder", 0755);
  struct Case {
    const char* name;
    bool make;
    mode_t mode;
    bool writable;
    int error;
  };
  // Mode 0464 has a write bit in the group's digit only and is accepted, while 0444 has none and
  // is refused.
  const Case cases[] = {
      {"plain.txt", true, 0644, true, 0},        {"group.txt", true, 0464, true, 0},
      {"locked.txt", true, 0444, false, EACCES}, {"none.txt", true, 0000, false, EACCES},
      {"missing.txt", false, 0, false, ENOENT},  {"folder", false, 0, false, EISDIR},
  };
  for (const auto& c : cases) {
    if (c.make) {
      test::write_bytes(dir.file(c.name), test::text_bytes("x"));
      chmod(dir.file(c.name).c_str(), c.mode);
    }
    FailureReason why;
    EXPECT_EQ(can_write_file(c.name, &why), c.writable) << c.name;
    EXPECT_EQ(why.error, c.error) << c.name;
    EXPECT_EQ(why.path, c.writable ? "" : c.name) << c.name;
    DosFile f(c.name);
    EXPECT_EQ(f.Reset(OpenMode::kReadWrite) == 0, c.writable) << c.name;
  }
}

// A host path is asked about as spelt: no DOS lookup finds another spelling.
TEST_F(WriteAccessTest, AHostPathIsTakenAsSpelt) {
  test::write_bytes(dir.file("plain.txt"), test::text_bytes("x"));
  mkdir("folder", 0755);
  struct Case {
    std::string path;
    PathForm form;
    bool writable;
    int error;
  };
  const Case cases[] = {
      {"PLAIN.TXT", PathForm::kDos, true, 0},
      {"PLAIN.TXT", PathForm::kHost, false, ENOENT},
      {dir.file("plain.txt"), PathForm::kHost, true, 0},
      {dir.file("folder"), PathForm::kHost, false, EISDIR},
  };
  for (const Case& c : cases) {
    FailureReason why;
    EXPECT_EQ(can_write_file(c.path, &why, c.form), c.writable) << c.path;
    EXPECT_EQ(why.error, c.error) << c.path;
  }
}

TEST_F(WriteAccessTest, TheKernelDecidesForEachUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to see files as another user";
  // Without search permission on the directory the other user could not reach the file, and
  // for_nobody would be false whatever the file's own mode.
  chmod(dir.path().c_str(), 0755);
  struct Case {
    mode_t mode;
    uid_t owner;
    bool for_root;
    bool for_nobody;
  };
  const Case cases[] = {
      {0644, 0, true, false},        {0755, 0, true, false},       {0666, 0, true, true},
      {0600, kNobody, true, true},   {0200, kNobody, true, false},  // a write-open reads as well
      {0400, kNobody, false, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("zelmor");
    test::write_bytes(path, test::text_bytes("x"));
    chmod(path.c_str(), c.mode);
    ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(can_write_file(path), c.for_root)
        << std::oct << c.mode << std::dec << " owner " << c.owner;
    EXPECT_EQ(can_write_as_nobody(path), c.for_nobody)
        << std::oct << c.mode << std::dec << " owner " << c.owner;
    unlink(path.c_str());
  }
}

TEST_F(WriteAccessTest, NobodyWritesOnAReadOnlyMount) {
  test::ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a file system here";
  const std::string path = disk.path() + "/zelmor";
  test::write_bytes(path, test::text_bytes("x"));
  EXPECT_TRUE(can_write_file(path));
  // The file has to be written before this remount, which turns the same mount read-only in place;
  // the true answer just before shows that nothing else stood in the way.
  ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr,
                  MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
            0);
  FailureReason why;
  EXPECT_FALSE(can_write_file(path, &why));
  EXPECT_EQ(why.describe(), path + ": Read-only file system");
}

}  // namespace
}  // namespace zelmor

// Container locks: shared locks coexist, an exclusive one excludes every
// other holder, in this process (another open file) and in another process.
// Probes never wait, so nothing here depends on timing.
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/io_result.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

// Whether a fresh open file of `path` could take the lock now.
bool could_lock(const std::string& path, int operation) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = flock(fd, operation | LOCK_NB) == 0;
  close(fd);
  return ok;
}

// The same probe from a child process; its exit status carries the answer.
bool could_lock_in_child(const std::string& path, int operation) {
  const pid_t pid = fork();
  if (pid == 0) _exit(could_lock(path, operation) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { test::write_bytes(path, test::text_bytes("container")); }
  test::TempDir dir;
  std::string path = dir.file("zelmor");
};

TEST_F(FileLockTest, SharedLocksCoexistAndKeepWritersOut) {
  FileLock lock;
  ASSERT_EQ(lock.acquire("ZELMOR", FileLock::Mode::kShared), 0);
  EXPECT_TRUE(lock.held());
  EXPECT_TRUE(could_lock(path, LOCK_SH));
  EXPECT_FALSE(could_lock(path, LOCK_EX));
  EXPECT_TRUE(could_lock_in_child(path, LOCK_SH));
  EXPECT_FALSE(could_lock_in_child(path, LOCK_EX));
  lock.release();
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(could_lock(path, LOCK_EX));
}

TEST_F(FileLockTest, AnExclusiveLockKeepsEveryoneOut) {
  FileLock lock;
  ASSERT_EQ(lock.acquire(path, FileLock::Mode::kExclusive), 0);
  EXPECT_FALSE(could_lock(path, LOCK_SH));
  EXPECT_FALSE(could_lock_in_child(path, LOCK_SH));
  EXPECT_FALSE(could_lock_in_child(path, LOCK_EX));
}

TEST_F(FileLockTest, TheLockEndsWithItsObject) {
  {
    FileLock lock;
    ASSERT_EQ(lock.acquire(path, FileLock::Mode::kExclusive), 0);
  }
  EXPECT_TRUE(could_lock_in_child(path, LOCK_EX));
}

// Held on a read-only descriptor, so even a file without write bits locks.
TEST_F(FileLockTest, AReadOnlyFileCanBeLocked) {
  chmod(path.c_str(), 0555);
  FileLock lock;
  EXPECT_EQ(lock.acquire(path, FileLock::Mode::kExclusive), 0);
}

// A host path is locked as spelt, with no DOS lookup, and only a regular
// file is ever locked.
TEST_F(FileLockTest, AHostPathIsTakenAsSpelt) {
  mkfifo(dir.file("fifo").c_str(), 0644);
  struct Case {
    std::string path;
    PathForm form;
    int16_t code;
    int error;
  };
  const Case cases[] = {
      {"ZELMOR", PathForm::kDos, io::kOk, 0},
      {"ZELMOR", PathForm::kHost, io::kFileNotFound, ENOENT},
      {path, PathForm::kHost, io::kOk, 0},
      {dir.path(), PathForm::kHost, io::kAccessDenied, EISDIR},
      {dir.file("fifo"), PathForm::kHost, io::kAccessDenied, EINVAL},
  };
  for (const Case& c : cases) {
    FileLock lock;
    EXPECT_EQ(lock.acquire(c.path, FileLock::Mode::kExclusive, c.form), c.code) << c.path;
    EXPECT_EQ(lock.held(), c.code == io::kOk) << c.path;
    EXPECT_EQ(lock.last_failure().error, c.error) << c.path;
    if (lock.held()) {
      EXPECT_FALSE(could_lock(path, LOCK_SH)) << c.path;
    }
  }
}

TEST_F(FileLockTest, NothingToLock) {
  FileLock lock;
  EXPECT_EQ(lock.acquire("MISSING", FileLock::Mode::kShared), io::kFileNotFound);
  EXPECT_EQ(lock.acquire("C:\\ZELMOR", FileLock::Mode::kShared), io::kPathNotFound);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace zelmor

// Waiting for another run's lock: the caller hears of a wait only once it
// has lasted half a second, may end it, and has the lock as soon as the
// other run lets go. The other run is a child process holding a flock; it
// lets go at a chosen event of the wait (a poll, the notice), never after a
// sleep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"
#include "platform/process/run_end.h"
#include "platform/process/signals.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Another process holding a lock on `path` until release() or destruction;
// with `user`, a process of that user (it opens the file first, so that
// user need not be able to).
class LockHolder {
 public:
  LockHolder(const std::string& path, int operation, std::optional<uid_t> user = std::nullopt) {
    int ready[2];
    int hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      const int fd = open(path.c_str(), O_RDONLY);
      const bool as_user = !user || setresuid(*user, *user, *user) == 0;
      const char ok = as_user && fd >= 0 && flock(fd, operation) == 0 ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char byte;
      while (read(hold[0], &byte, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    release_fd_ = hold[1];
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }
  // Ends the holder and waits for it, so the lock is gone on return.
  void release() {
    if (pid_ <= 0) return;
    close(release_fd_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

class FileLockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { test::write_bytes(path, test::text_bytes("container")); }
  test::TempDir dir;
  std::string path = dir.file("zelmor");
};

// Whether acquire waited is told by the policy being asked at all: a wait
// that starts is given up at once, a lock that is free is taken at once.
TEST_F(FileLockWaitTest, OnlyAConflictingLockMakesAWait) {
  struct Case {
    int held;
    FileLock::Mode wanted;
    bool waits;
  };
  const Case cases[] = {
      {LOCK_SH, FileLock::Mode::kShared, false},
      {LOCK_SH, FileLock::Mode::kExclusive, true},
      {LOCK_EX, FileLock::Mode::kShared, true},
      {LOCK_EX, FileLock::Mode::kExclusive, true},
  };
  for (const auto& c : cases) {
    LockHolder holder(path, c.held);
    ASSERT_TRUE(holder.locked());
    int polls = 0;
    LockWait wait;
    wait.should_give_up = [&] {
      ++polls;
      return true;
    };
    FileLock lock;
    const int16_t code = lock.acquire(path, c.wanted, wait);
    EXPECT_EQ(code, c.waits ? io::kWaitAbandoned : io::kOk) << c.held;
    EXPECT_EQ(lock.held(), !c.waits) << c.held;
    EXPECT_EQ(polls, c.waits ? 1 : 0) << c.held;
  }
}

// The steady clock is read before the call and the notice comes only once
// notice_after has passed since the wait began, so the lower bound holds
// however loaded the machine is. The lock is had at the first attempt after
// the release: no poll comes between them.
TEST_F(FileLockWaitTest, ALongWaitIsToldOnceAndEndsWhenTheLockIsFree) {
  LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.locked());
  int notices = 0;
  int polls_after_release = 0;
  bool released = false;
  Clock::time_point noticed;
  LockWait wait;
  wait.on_long_wait = [&](const HeldBy&) {
    ++notices;
    noticed = Clock::now();
    holder.release();
    released = true;
  };
  wait.should_give_up = [&] {
    polls_after_release += released;
    return false;
  };
  FileLock lock;
  const auto start = Clock::now();
  ASSERT_EQ(lock.acquire(path, FileLock::Mode::kExclusive, wait), io::kOk);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(notices, 1);
  EXPECT_GE(noticed - start, milliseconds(500)) << "no notice before half a second";
  EXPECT_EQ(polls_after_release, 0) << "had at the next attempt after the release";
}

// Anyone who may open a library can make its writers wait: the notice
// names the user whose process holds the lock.
TEST_F(FileLockWaitTest, TheNoticeIsToldWhoHoldsTheLock) {
  const std::string passwd = [] {
    const test::Bytes bytes = test::read_bytes("/etc/passwd");
    return std::string(bytes.begin(), bytes.end());
  }();
  std::vector<std::pair<std::optional<uid_t>, std::string>> holders = {
      {std::nullopt, user_name(passwd, geteuid())}};
  // Only root can play another user.
  if (geteuid() == 0) holders.push_back({65534, user_name(passwd, 65534)});
  for (const auto& [user, name] : holders) {
    LockHolder holder(path, LOCK_SH, user);
    ASSERT_TRUE(holder.locked());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::ifstream table("/proc/locks");
    const std::string locks{std::istreambuf_iterator<char>(table), {}};
    if (!lock_holding_process(locks, major(st.st_dev), minor(st.st_dev), st.st_ino, getpid())) {
      GTEST_SKIP() << "the lock table names another device for this file system's files";
    }
    std::optional<HeldBy> told;
    LockWait wait;
    wait.notice_after = milliseconds(0);
    wait.on_long_wait = [&](const HeldBy& held) { told = held; };
    wait.should_give_up = [&] { return told.has_value(); };
    FileLock lock;
    EXPECT_EQ(lock.acquire(path, FileLock::Mode::kExclusive, wait), io::kWaitAbandoned);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->user, name);
  }
}

// The other run lets go at the third poll; the notice is set far off, so
// only a notice given at the start of the wait could show.
TEST_F(FileLockWaitTest, AShortWaitIsNotTold) {
  LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.locked());
  int notices = 0;
  int polls = 0;
  LockWait wait;
  wait.notice_after = std::chrono::hours(1);
  wait.on_long_wait = [&](const HeldBy&) { ++notices; };
  wait.should_give_up = [&] {
    if (++polls == 3) holder.release();
    return false;
  };
  FileLock lock;
  ASSERT_EQ(lock.acquire(path, FileLock::Mode::kShared, wait), io::kOk);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(notices, 0);
}

TEST_F(FileLockWaitTest, GivingUpLeavesTheOtherRunsLockAlone) {
  LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.locked());
  int polls = 0;
  LockWait wait;
  wait.should_give_up = [&] { return ++polls == 3; };
  FileLock lock;
  EXPECT_EQ(lock.acquire(path, FileLock::Mode::kExclusive, wait), io::kWaitAbandoned);
  EXPECT_EQ(polls, 3) << "polled until it said so";
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(lock.last_failure().error, ECANCELED);
  EXPECT_EQ(lock.last_failure().path, path);
  LockWait give_up_at_once;
  give_up_at_once.should_give_up = [] { return true; };
  EXPECT_EQ(lock.acquire(path, FileLock::Mode::kShared, give_up_at_once), io::kWaitAbandoned)
      << "still held by the other run";
  holder.release();
  EXPECT_EQ(lock.acquire(path, FileLock::Mode::kExclusive, give_up_at_once), io::kOk);
}

TEST_F(FileLockWaitTest, ASignalEndsTheRunWhileWaiting) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  signals::install();
  LockHolder holder(path, LOCK_EX);
  ASSERT_TRUE(holder.locked());
  LockWait wait;
  wait.should_give_up = [] {
    raise(SIGTERM);
    return false;
  };
  FileLock lock;
  EXPECT_THROW(static_cast<void>(lock.acquire(path, FileLock::Mode::kExclusive, wait)), RunEnded);
  EXPECT_FALSE(lock.held());
  EXPECT_NO_THROW(signals::check()) << "the signal was acted on";
}

TEST_F(FileLockWaitTest, NothingToLockNamesTheFile) {
  FileLock lock;
  LockWait wait;
  EXPECT_EQ(lock.acquire("MISSING", FileLock::Mode::kShared, wait), io::kFileNotFound);
  EXPECT_EQ(lock.last_failure().describe(), "MISSING: No such file or directory");
  EXPECT_EQ(lock.acquire("C:\\ZELMOR", FileLock::Mode::kShared), io::kPathNotFound);
  EXPECT_EQ(lock.last_failure().path, "C:\\ZELMOR");
  EXPECT_EQ(lock.last_failure().error, ENOENT);
}

}  // namespace
}  // namespace zelmor

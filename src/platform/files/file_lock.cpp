// flock on an O_RDONLY descriptor of its own: the lock never makes the file
// "busy" for being started, and it goes away with the process however the
// process ends. An interrupted wait lets a pending signal end the run (unless
// held) and otherwise waits on. A wait with a policy polls with LOCK_NB, so
// it can tell the caller how long it has waited and ask whether to go on.
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

int flock_operation(FileLock::Mode mode) {
  return mode == FileLock::Mode::kShared ? LOCK_SH : LOCK_EX;
}

// Why a path that names no regular file cannot be locked.
struct Refusal {
  int16_t code;
  int error;
};

Refusal not_a_regular_file(dospath::Kind kind) {
  if (kind == dospath::Kind::kMissing) return {io::kFileNotFound, ENOENT};
  return {io::kAccessDenied, kind == dospath::Kind::kDirectory ? EISDIR : EINVAL};
}

// The descriptor of a lock being waited for; closed unless kept, also when
// the wait ends by an exception (a signal, or a throwing callback).
class PendingLock {
 public:
  explicit PendingLock(int fd) : fd_(fd) {}
  ~PendingLock() {
    if (fd_ >= 0) close(fd_);
  }
  PendingLock(const PendingLock&) = delete;
  PendingLock& operator=(const PendingLock&) = delete;
  int fd() const { return fd_; }
  int keep() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Tells the policy, however the wait ends, that a wait it was told of is over.
class WaitOver {
 public:
  explicit WaitOver(const LockWait& wait) : wait_(wait) {}
  ~WaitOver() {
    if (noticed_ && wait_.on_wait_over) wait_.on_wait_over();
  }
  WaitOver(const WaitOver&) = delete;
  WaitOver& operator=(const WaitOver&) = delete;
  void noticed() { noticed_ = true; }
  bool was_noticed() const { return noticed_; }

 private:
  const LockWait& wait_;
  bool noticed_ = false;
};

}  // namespace

int16_t FileLock::fail(int16_t code, int error, const std::string& path) {
  failure_ = {path, error};
  return code;
}

int16_t FileLock::open_for_lock(const std::string& path, PathForm form, int& fd) {
  fd = -1;
  std::string host = path;
  if (form == PathForm::kDos) {
    const dospath::Resolved r = dospath::resolve(path);
    if (r.code != io::kOk) return fail(r.code, io::to_errno(r.code), path);
    if (r.kind != dospath::Kind::kFile) {
      const Refusal no = not_a_regular_file(r.kind);
      return fail(no.code, no.error, r.host);
    }
    host = r.host;
  }
  const int opened = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (opened < 0) return fail(io::from_errno(errno), errno, host);
  PendingLock pending(opened);
  // A host path was not looked at before: the descriptor tells what it names.
  struct stat st {};
  if (form == PathForm::kHost && (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode))) {
    const Refusal no =
        not_a_regular_file(S_ISDIR(st.st_mode) ? dospath::Kind::kDirectory : dospath::Kind::kOther);
    return fail(no.code, no.error, host);
  }
  fd = pending.keep();
  host_ = host;
  return io::kOk;
}

int16_t FileLock::acquire(const std::string& path, Mode mode, PathForm form) {
  release();
  int fd = -1;
  if (const int16_t code = open_for_lock(path, form, fd)) return code;
  PendingLock pending(fd);
  while (flock(fd, flock_operation(mode)) != 0) {
    if (errno != EINTR) return fail(io::from_errno(errno), errno, host_);
    signals::check();  // a run waiting for another run's lock can still be ended
  }
  fd_ = pending.keep();
  return io::kOk;
}

int16_t FileLock::acquire(const std::string& path, Mode mode, const LockWait& wait, PathForm form) {
  release();
  int fd = -1;
  if (const int16_t code = open_for_lock(path, form, fd)) return code;
  PendingLock pending(fd);
  const auto started = std::chrono::steady_clock::now();
  const auto notice_at = started + wait.notice_after;
  WaitOver over(wait);
  while (flock(fd, flock_operation(mode) | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return fail(io::from_errno(errno), errno, host_);
    }
    signals::check();
    if (wait.should_give_up && wait.should_give_up()) {
      return fail(io::kWaitAbandoned, ECANCELED, host_);
    }
    if (!over.was_noticed() && std::chrono::steady_clock::now() >= notice_at) {
      over.noticed();
      if (wait.on_long_wait) wait.on_long_wait(held_by(fd));
    }
    if (wait.give_up_after && std::chrono::steady_clock::now() >= started + *wait.give_up_after) {
      return fail(io::kWaitTimedOut, ETIMEDOUT, host_);
    }
    std::this_thread::sleep_for(wait.poll_every);
  }
  fd_ = pending.keep();
  return io::kOk;
}

void FileLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor of the open file drops its flock
  fd_ = -1;
}

}  // namespace zelmor

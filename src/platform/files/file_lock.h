// Advisory whole-file locks on the container, so several runs of one
// container never interleave a size and a record taken at different moments.
// The lock is held on a read-only descriptor of its own (flock), so holding
// it never stops the file from being started.
//
// A wait can follow a policy: the caller is told once when the lock has not
// come within a moment (so it can say that it waits), and may end the wait
// (kWaitAbandoned), or give it a bound (kWaitTimedOut). A pending signal
// ends the run during any wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/failure_reason.h"
#include "platform/files/lock_holder.h"
#include "platform/files/path_form.h"

namespace zelmor {

struct LockWait {
  // Called once when the lock has not come within notice_after, with who
  // holds it as far as the system shows.
  std::function<void(const HeldBy& holder)> on_long_wait;
  // Called once the wait that on_long_wait was called for is over, however
  // it ended (the lock came, the wait was ended or reached its bound).
  std::function<void()> on_wait_over;
  // Polled while waiting; true ends the wait without the lock.
  std::function<bool()> should_give_up;
  std::chrono::milliseconds notice_after{500};
  std::chrono::milliseconds poll_every{20};
  // The longest wait; none waits until the lock comes. The notice, when due,
  // is given before the wait ends at its bound.
  std::optional<std::chrono::milliseconds> give_up_after;
};

class FileLock {
 public:
  enum class Mode { kShared, kExclusive };
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits for the lock on the file at the path, a DOS or host path as `form`
  // says. Returns the I/O result (0 = locked).
  [[nodiscard]] int16_t acquire(const std::string& path, Mode mode, PathForm form = PathForm::kDos);
  // The same, waiting as `wait` says: io::kWaitAbandoned when should_give_up
  // ended the wait, io::kWaitTimedOut at its bound.
  [[nodiscard]] int16_t acquire(const std::string& path, Mode mode, const LockWait& wait,
                                PathForm form = PathForm::kDos);
  void release();
  bool held() const { return fd_ >= 0; }

  // The file and the system's reason for the most recent failure; it stays
  // until another failure replaces it. Empty before any failure.
  const FailureReason& last_failure() const { return failure_; }

 private:
  [[nodiscard]] int16_t open_for_lock(const std::string& path, PathForm form, int& fd);
  [[nodiscard]] int16_t fail(int16_t code, int error, const std::string& path);

  int fd_ = -1;
  std::string host_;  // the file being locked, for failures after the open
  FailureReason failure_;
};

}  // namespace zelmor

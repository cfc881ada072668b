// Waiting for another run of the same container as the user sees it: after
// half a second the run says that it waits, and from then on Escape ends the
// run cleanly (no report line, status 0) and Ctrl-C ends it as the interrupt
// signal does. Otherwise the wait goes on by itself until the lock is free.
// Keys typed before the notice are left for the screen that follows.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "platform/console/wait_notice.h"
#include "platform/files/file_lock.h"
#include "store/exit_code.h"

namespace zelmor {

inline constexpr const char* kWaitingNotice =
    "Waiting for another run of this library to finish...";

class LockWaitAtConsole {
 public:
  explicit LockWaitAtConsole(Console& console);
  LockWaitAtConsole(const LockWaitAtConsole&) = delete;
  LockWaitAtConsole& operator=(const LockWaitAtConsole&) = delete;

  const LockWait& policy() const { return policy_; }
  bool noticed() const { return notice_.shown(); }

 private:
  bool keys_end_the_wait();

  Console& console_;
  WaitNotice notice_;
  LockWait policy_;
};

// Takes `lock` on the container at `path` (a DOS or host path as `form`
// says) waiting as `wait` says. A wait the user ended ends the run as it
// stands; any other failure ends it with `code` and the lock's reason.
void lock_container(FileLock& lock, const std::string& path, FileLock::Mode mode,
                    const LockWait& wait, ExitCode code, PathForm form = PathForm::kDos);

}  // namespace zelmor

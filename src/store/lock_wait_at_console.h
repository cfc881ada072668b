// Waiting for another run of the same container as the user sees it: after
// half a second the run says that it waits (row 25, or standard error
// without the full screen). From then on, on the full screen, Escape ends
// the run cleanly (no report line, status 0) and Ctrl-C ends it as the
// interrupt signal does; without it, standard input may be data and only the
// interrupt signal ends the wait. Otherwise the wait goes on until the lock
// is free or reaches the run's --wait bound. Keys typed before the notice
// are left for the screen that follows.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "platform/console/wait_notice.h"
#include "platform/files/file_lock.h"
#include "store/exit_code.h"

namespace zelmor {

inline constexpr const char* kWaitingNotice =
    "Waiting for another run of this library to finish...";

// kWaitingNotice and who holds the lock: " (held by alice)", or " (held by
// another user)" when that cannot be read.
std::string waiting_notice(const HeldBy& holder);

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

}  // namespace zelmor

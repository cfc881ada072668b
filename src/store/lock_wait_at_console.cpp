// The notice lives from the moment the wait is long until the wait is over
// (FileLock calls on_wait_over), so the row under it is put back whether
// the lock came, the bound was reached or the run ends. Ctrl-C arrives as a
// key where the full screen reads the keyboard raw; it is turned into the
// interrupt signal, so it ends the run exactly as a Ctrl-C from the terminal
// does everywhere else.
#include "store/lock_wait_at_console.h"

#include <csignal>
#include <memory>
#include <utility>

#include "platform/console/keys.h"
#include "platform/console/wait_notice.h"
#include "platform/process/signals.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

struct ConsoleWait {
  explicit ConsoleWait(Console& c) : console(c) {}
  Console& console;
  std::optional<WaitNotice> notice;

  // Without the full screen standard input may be data: only Ctrl-C as a
  // signal ends the wait there.
  bool keys_end_the_wait() {
    if (!notice || !console.terminal().shows_screen()) return false;
    while (console.KeyPressed()) {
      const keys::KeyPress key = console.ReadKeyEvent();
      if (key.ch == keys::kEscape) end_run(ExitCode::kNone);
      if (key.ch == keys::kCtrlC) {
        std::raise(SIGINT);
        signals::check();
        end_the_run();  // the signal is ignored or held: the run still ends as asked
      }
    }
    return false;
  }
};

}  // namespace

std::string waiting_notice(const HeldBy& holder) {
  return std::string(kWaitingNotice) + " (held by " +
         (holder.user.empty() ? "another user" : holder.user) + ")";
}

LockWait lock_wait_at_console(Console& console, WaitBound bound) {
  auto wait = std::make_shared<ConsoleWait>(console);
  LockWait policy;
  policy.on_long_wait = [wait](const HeldBy& holder) {
    wait->notice.emplace(wait->console).show(waiting_notice(holder));
  };
  policy.should_give_up = [wait] { return wait->keys_end_the_wait(); };
  policy.on_wait_over = [wait] { wait->notice.reset(); };
  policy.give_up_after = bound;
  return policy;
}

LockWait lock_wait_told_by(std::function<void(std::string_view line)> say, WaitBound bound) {
  LockWait policy;
  policy.on_long_wait = [say = std::move(say)](const HeldBy& holder) {
    say(waiting_notice(holder));
  };
  policy.give_up_after = bound;
  return policy;
}

}  // namespace zelmor

// Ctrl-C arrives as a key where the full screen reads the keyboard raw; it is
// turned into the interrupt signal, so it ends the run exactly as a Ctrl-C
// from the terminal does everywhere else.
#include "store/lock_wait_at_console.h"

#include <csignal>

#include "platform/console/keys.h"
#include "platform/process/signals.h"

namespace zelmor {

std::string waiting_notice(const HeldBy& holder) {
  return std::string(kWaitingNotice) + " (held by " +
         (holder.user.empty() ? "another user" : holder.user) + ")";
}

LockWaitAtConsole::LockWaitAtConsole(Console& console) : console_(console), notice_(console) {
  policy_.on_long_wait = [this](const HeldBy& holder) { notice_.show(waiting_notice(holder)); };
  policy_.should_give_up = [this] { return keys_end_the_wait(); };
}

bool LockWaitAtConsole::keys_end_the_wait() {
  // Without the full screen standard input may be data: only Ctrl-C as a
  // signal ends the wait there.
  if (!notice_.shown() || !console_.terminal().shows_screen()) return false;
  while (console_.KeyPressed()) {
    const keys::KeyPress key = console_.ReadKeyEvent();
    if (key.ch == keys::kEscape) end_run(ExitCode::kNone);
    if (key.ch == keys::kCtrlC) {
      std::raise(SIGINT);
      signals::check();
      end_the_run();  // the signal is ignored or held: the run still ends as asked
    }
  }
  return false;
}

}  // namespace zelmor

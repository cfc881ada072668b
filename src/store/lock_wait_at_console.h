// The run's one way of waiting for another run of the same library, held by
// the library reader for every lock it takes (LibraryReader::set_lock_wait):
// after half a second the run says that it waits, and the notice goes again
// once the wait is over. The wait ends when the lock comes, at the run's
// --wait bound, or when the user ends it:
// - on a console's full screen (row 25 holds the notice) Escape ends the
//   run cleanly (no report line, status 0) and Ctrl-C ends it as the
//   interrupt signal does; keys typed before the notice are left for the
//   screen that follows;
// - anywhere else standard input may be data, so only the interrupt signal
//   ends the wait, and the notice is a line on standard error.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/files/file_lock.h"

namespace zelmor {

inline constexpr const char* kWaitingNotice =
    "Waiting for another run of this library to finish...";

// kWaitingNotice and who holds the lock: " (held by alice)", or " (held by
// another user)" when that cannot be read.
std::string waiting_notice(const HeldBy& holder);

// The longest a lock waits (--wait=SECONDS); none waits until it comes.
using WaitBound = std::optional<std::chrono::milliseconds>;

// A run with a console: the notice on its bottom row, or on standard error
// when it shows no screen. `console` outlives every wait.
LockWait lock_wait_at_console(Console& console, WaitBound bound = std::nullopt);

// A run without a console (the options): the notice is one line given to
// `say`, which outlives every wait.
LockWait lock_wait_told_by(std::function<void(std::string_view line)> say,
                           WaitBound bound = std::nullopt);

}  // namespace zelmor

// Ending the run from any depth. A failure sets the pending code in the run
// context and then calls end_the_run(); the exception unwinds to main, which
// runs the exit procedure exactly once. Nothing else catches RunEnded.
#pragma once

namespace zelmor {

struct RunEnded {};

[[noreturn]] inline void end_the_run() {
  throw RunEnded{};
}

}  // namespace zelmor

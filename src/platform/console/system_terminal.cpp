// The full screen needs a terminal on both sides: keys from one, the screen
// on the other. Anything else (pipes, files, an unusable terminal type) gets
// the teletype, which never waits on input that cannot come.
#include <unistd.h>

#include "platform/console/backend_curses.h"
#include "platform/console/backend_teletype.h"

namespace zelmor {

std::unique_ptr<Terminal> make_system_terminal() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto full_screen = make_curses_terminal()) return full_screen;
  }
  return std::make_unique<TeletypeTerminal>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace zelmor

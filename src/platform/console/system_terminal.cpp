// The full screen needs a terminal on both sides: keys from one, the screen
// on the other, and a terminal type that can place the cursor. TERM unset or
// "dumb" means a terminal that cannot; a type the terminfo database lacks is
// replaced by a common one. Anything else (pipes, files, a type without
// cursor addressing) gets the teletype, which prints lines and never waits on
// input that cannot come.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/console/backend_teletype.h"
#include "platform/console/cell_glyph.h"
#include "platform/console/curses/curses_backend.h"

namespace zelmor {
namespace {

bool term_can_position() {
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool full_screen_possible() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term_can_position();
}

std::unique_ptr<Terminal> make_system_terminal() {
  std::setlocale(LC_CTYPE, "");
  if (full_screen_possible()) {
    if (auto full_screen = make_curses_terminal_with_stand_in()) return full_screen;
  }
  return make_line_terminal();
}

std::unique_ptr<Terminal> make_line_terminal() {
  std::setlocale(LC_CTYPE, "");
  return std::make_unique<TeletypeTerminal>(STDIN_FILENO, STDOUT_FILENO, utf8_locale());
}

}  // namespace zelmor

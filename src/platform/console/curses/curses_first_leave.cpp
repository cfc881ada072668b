// Leaving the screen writes the terminal's capability for leaving the
// alternate screen (rmcup). For this one call its text is emptied where the
// library keeps it (the terminal description it read from the terminfo
// database, in memory of its own: this build has no descriptions compiled
// in) and then put back, so the leaving at the end of the run writes it.
#include "platform/console/curses/curses_first_leave.h"

#include <curses.h>

namespace zelmor::curses_first_leave {

void leave_unseen() {
  char* const leave_alternate = tigetstr(const_cast<char*>("rmcup"));
  const bool present = leave_alternate != nullptr &&
                       leave_alternate != reinterpret_cast<char*>(-1) && *leave_alternate != '\0';
  const char first = present ? *leave_alternate : '\0';
  if (present) *leave_alternate = '\0';
  endwin();
  if (present) *leave_alternate = first;
  reset_prog_mode();
}

}  // namespace zelmor::curses_first_leave

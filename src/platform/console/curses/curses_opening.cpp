// The terminal type and its stand-ins: the full screen opens on the type
// TERM names; one without a terminfo entry may be stood in for by a common
// type, said once the terminal is given back. A type without cursor
// addressing opens nothing. See curses_backend.h.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/console/curses/curses_backend.h"
#include "platform/console/curses/curses_terminal.h"
#include "platform/console/curses/curses_terminal_modes.h"
#include "platform/console/shown_text.h"
#include "platform/process/self_image.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

struct Opening {
  std::unique_ptr<CursesTerminal> terminal;
  bool type_known = false;  // the terminal type has a terminfo entry
};

// `type` null: the type TERM names.
Opening open_curses(const char* type) {
  // Before the library starts, so that it leaves the stop signal to us.
  signals::note_terminal_stops();
  // A copy taking the terminal over from the run it moved from starts from
  // the modes that run found: the library keeps the modes it starts from
  // as the ones to give back.
  if (const std::string& carried = carried_terminal_modes(); !carried.empty()) {
    curses_terminal_modes::apply(STDOUT_FILENO, carried);
  }
  std::string found = curses_terminal_modes::text_of(STDOUT_FILENO);
  SCREEN* screen = newterm(type, stdout, stdin);
  if (screen == nullptr) return {};
  // Without cursor addressing there is no full screen to draw.
  const char* addressing = tigetstr(const_cast<char*>("cup"));
  if (addressing == nullptr || addressing == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    return {nullptr, true};
  }
  return {std::make_unique<CursesTerminal>(screen, std::move(found)), true};
}

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal() {
  std::setlocale(LC_CTYPE, "");
  return open_curses(nullptr).terminal;
}

std::unique_ptr<Terminal> make_curses_terminal_with_stand_in() {
  std::setlocale(LC_CTYPE, "");
  Opening opening = open_curses(nullptr);
  if (opening.type_known) return std::move(opening.terminal);
  const char* term = std::getenv("TERM");
  for (const char* stand_in : {"xterm-256color", "xterm", "vt100"}) {
    opening = open_curses(stand_in);
    if (!opening.terminal) continue;
    // TERM is anyone's text: it is shown, never sent.
    opening.terminal->say_when_restored(
        "zelmor: TERM=" + shown_text(term ? term : "", ShownCharset::kUtf8) +
        " has no terminfo entry here; used " + stand_in + "\n");
    return std::move(opening.terminal);
  }
  return nullptr;
}

}  // namespace zelmor

// The narrow interface between the console and what shows it. The console
// owns the virtual screen; a terminal only shows it and delivers keys.
// Implementations: the ncurses full screen, the teletype (pipes), and the
// headless terminal of the tests.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/console/keys.h"
#include "platform/console/screen.h"

namespace zelmor {

// How the console has drawn since the last key wait, for a terminal that
// prints text as it is written. kJump: the write position was moved (GotoXY,
// Window) but every cell still lies beyond the text already written, so the
// text may yet read as lines. kLayout: the screen is laid out by position (a
// window narrower than the screen, cells written again or written directly);
// only the whole screen shows it.
enum class Drawing { kJump, kLayout };

struct CursorState {
  bool visible = false;
  int column = 1;  // screen column, 1..80
  int row = 1;     // screen row, 1..25
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // BIOS video mode: 7 means monochrome, anything else colour (3).
  virtual int video_mode() const = 0;

  // False when the screen is never shown (the teletype): a notice meant for
  // the user then goes to standard error.
  virtual bool shows_screen() const { return true; }

  // Text the program writes through the console, in order; a line end
  // arrives as line_end(). Only the teletype shows it.
  virtual void text_out(std::string_view /*cp437_bytes*/) {}
  // Text the console wrote as cells (stored names, descriptions): every byte
  // shows as its glyph, a control byte too; none acts.
  virtual void cells_out(std::string_view /*cp437_bytes*/) {}
  virtual void line_end() {}
  // Said whenever the console draws by position; see Drawing.
  virtual void drawing(Drawing /*how*/) {}
  // While on, a terminal that hides the text it showed once restored (the
  // full screen) keeps the lines written and writes them again, as plain
  // lines, when it is restored: a transfer's log stays behind it.
  virtual void keep_lines(bool /*on*/) {}

  // Whether row 25 holds something the user must see now (a prompt, a
  // notice); a terminal one row short shows it in place of row 24 then.
  // Said before every present.
  virtual void bottom_row_notice(bool /*shown*/) {}

  // Shows the virtual screen; called before every wait for a key.
  virtual void present(const ScreenType& screen, const CursorState& cursor) = 0;

  // Waits for one key. End of input reads as Escape.
  virtual keys::KeyEvent wait_key() = 0;
  // True when a key is waiting; consumes nothing.
  virtual bool key_waiting() = 0;

  // Gives the terminal back as it was before the run (leaves the full screen).
  virtual void restore() {}
  // `step` runs once, just before the terminal's input is first read, with
  // the terminal's modes as the run found them and the screen as drawn: a
  // run that started in place moves to its private copy there, which takes
  // the terminal over. A terminal that cannot tell runs it at once.
  virtual void before_first_input(std::function<void()> step) { step(); }

  // The errno of a write of the output that failed (a reader gone, a full
  // disk); from then on the output is dropped, and the run goes on. 0 while
  // everything has gone out.
  virtual int output_error() const { return 0; }
};

// Picks the full screen when stdin and stdout are terminals, else the teletype.
std::unique_ptr<Terminal> make_system_terminal();
// Whether make_system_terminal would try the full screen (both are
// terminals, and TERM names a type that can place the cursor).
bool full_screen_possible();
// The teletype over standard input and output whatever they are: for runs
// that only write lines, which a full screen would clear at the end.
std::unique_ptr<Terminal> make_line_terminal();

}  // namespace zelmor

// The selector draws through the console only; the caller relies on the
// window being the whole screen and the cursor at the highlighted line on
// return.
#include "catalogue/menu_selector.h"

#include <optional>
#include <span>

#include "platform/console/key_help.h"
#include "platform/console/palette.h"

namespace zelmor {
namespace {

namespace layout = catalogue_layout;

void draw_line(Console& console, const Menu& m, int16_t line, bool highlighted) {
  console.GotoXY(layout::kNameColumn, layout::entry_row(line));
  use_role(console, highlighted ? Role::kMenuBar : Role::kMenuName);
  console.Write(m.functlist[line]);
}

void cursor_to_line(Console& console, int16_t line) {
  console.GotoXY(layout::kNameColumn, layout::entry_row(line));
}

void move_highlight(Console& console, const Menu& m, int16_t& progfunc, int step) {
  draw_line(console, m, progfunc, false);
  progfunc = static_cast<int16_t>(progfunc + step);
  if (progfunc > m.numberfunc) progfunc = 1;
  if (progfunc < 1) progfunc = m.numberfunc;
  draw_line(console, m, progfunc, true);
  use_role(console, Role::kMenuGround);
}

}  // namespace

MenuCommand helpmenubar(Console& console, const Menu& m, int16_t progfunc) {
  console.Window(1, 1, kScreenColumns, kScreenRows);
  for (int16_t c = 1; c <= m.numberfunc; ++c) draw_line(console, m, c, false);
  draw_line(console, m, progfunc, true);
  // Until the bar moves, a command that draws without setting colours
  // writes in the status colours.
  use_role(console, Role::kStatus);
  cursor_to_line(console, progfunc);

  for (bool first_key = true;; first_key = false) {
    const keys::KeyPress key = console.ReadKeyEvent();
    // A notice on row 25 has been seen: a terminal one row short shows row
    // 24's entry again.
    console.bottom_row_notice(false);
    const std::optional<MenuAction> action = bound_action(kMenuKeys, key);
    if (!action) {
      cursor_to_line(console, progfunc);
      continue;
    }
    switch (*action) {
      case MenuAction::kDown:
        move_highlight(console, m, progfunc, +1);
        break;
      case MenuAction::kUp:
        move_highlight(console, m, progfunc, -1);
        break;
      case MenuAction::kEditDescription:
      case MenuAction::kRemove:
      case MenuAction::kRename:
        if (m.descriptions_editable) return {*action, progfunc, first_key};
        break;
      case MenuAction::kHelp:
        show_key_help(console, "Keys of the catalogue",
                      key_help_lines(std::span<const KeyBinding>(kMenuKeys), menu_action_help));
        break;
      default:
        return {*action, progfunc, first_key};
    }
    cursor_to_line(console, progfunc);
  }
}

}  // namespace zelmor

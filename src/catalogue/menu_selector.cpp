// The selector draws through the console only; the caller relies on the
// window being the whole screen and the cursor at the highlighted line on
// return.
#include "catalogue/menu_selector.h"

#include <optional>
#include <span>
#include <utility>

#include "catalogue/description_editor.h"
#include "platform/console/key_help.h"
#include "platform/console/palette.h"

namespace zelmor {
namespace {

namespace layout = catalogue_layout;

void cursor_to_line(Console& console, int16_t line) {
  console.GotoXY(layout::kNameColumn, layout::entry_row(line));
}

void draw_line(Console& console, const Menu& menu, int16_t line, bool highlighted) {
  cursor_to_line(console, line);
  use_role(console, highlighted ? Role::kMenuBar : Role::kMenuName);
  console.WriteCells(menu.names[line]);
}

void move_highlight(Console& console, const Menu& menu, int16_t& highlighted, int step) {
  draw_line(console, menu, highlighted, false);
  highlighted = static_cast<int16_t>(highlighted + step);
  if (highlighted > menu.line_count) highlighted = 1;
  if (highlighted < 1) highlighted = menu.line_count;
  draw_line(console, menu, highlighted, true);
  use_role(console, Role::kMenuGround);
}

}  // namespace

std::vector<KeyHelpLine> catalogue_help_lines() {
  std::vector<KeyHelpLine> lines =
      key_help_lines(std::span<const KeyBinding>(kMenuKeys), menu_action_help);
  for (KeyHelpLine& line :
       key_help_lines(std::span<const FieldKeyBinding>(kFieldKeys), field_action_help)) {
    lines.push_back(std::move(line));
  }
  return lines;
}

MenuCommand run_menu_selector(Console& console, const Menu& menu, int16_t highlighted) {
  console.Window(1, 1, kScreenColumns, kScreenRows);
  for (int16_t c = 1; c <= menu.line_count; ++c) draw_line(console, menu, c, false);
  draw_line(console, menu, highlighted, true);
  // Until the bar moves, a command that draws without setting colours
  // writes in the status colours.
  use_role(console, Role::kStatus);
  cursor_to_line(console, highlighted);

  for (bool first_key = true;; first_key = false) {
    const keys::KeyPress key = console.ReadKeyEvent();
    // A notice on row 25 has been seen: a terminal one row short shows row
    // 24's entry again.
    console.bottom_row_notice(false);
    const std::optional<MenuAction> action = bound_action(kMenuKeys, key);
    if (!action) {
      cursor_to_line(console, highlighted);
      continue;
    }
    switch (*action) {
      case MenuAction::kDown:
        move_highlight(console, menu, highlighted, +1);
        break;
      case MenuAction::kUp:
        move_highlight(console, menu, highlighted, -1);
        break;
      case MenuAction::kEditDescription:
      case MenuAction::kRemove:
      case MenuAction::kRename:
        if (menu.descriptions_editable) return {*action, highlighted, first_key};
        break;
      case MenuAction::kHelp:
        show_key_help(console, "Keys of the catalogue", catalogue_help_lines());
        break;
      default:
        return {*action, highlighted, first_key};
    }
    cursor_to_line(console, highlighted);
  }
}

}  // namespace zelmor

// The menu selector: the catalogue's column of up to eleven names with a
// highlight bar, where the layout puts the names (catalogue_layout.h),
// driven by the keyboard until the user picks a line or gives a command.
// What each key does is the table kMenuKeys: a key binds to one action;
// letters count only as plain characters, never as scan codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "platform/console/console.h"
#include "platform/console/key_help.h"
#include "platform/console/key_table.h"
#include "platform/console/keys.h"
#include "store/record.h"

namespace zelmor {

// Eleven lines of at most 80 characters, numbered 1..11.
using MenuLines = OneBased<std::string, catalogue_layout::kLinesPerPage>;

enum class MenuAction : uint8_t {
  kChoose,  // Enter: the highlighted line
  kLeave,   // Escape, q, Ctrl-C
  kPageUp,
  kPageDown,
  kSortByName,
  kSortByDate,
  kSortBySize,
  kEditDescription,  // only where descriptions are editable
  kSearch,           // '/': the library search
  kRemove,           // Delete, F8: only where descriptions are editable
  kRename,           // F6: only where descriptions are editable
  kDown,             // moves the bar; never returned
  kUp,               // moves the bar; never returned
  kFirstEntry,       // Home: the first entry of the catalogue
  kLastEntry,        // End: the last entry of the catalogue
  kHelp,             // ?, h: the keys, over the screen; never returned
};

struct KeyBinding {
  keys::KeyPress key;
  MenuAction action;
};

constexpr KeyBinding kMenuKeys[] = {
    {keys::plain_press('N'), MenuAction::kSortByName},
    {keys::plain_press('n'), MenuAction::kSortByName},
    {keys::plain_press('D'), MenuAction::kSortByDate},
    {keys::plain_press('d'), MenuAction::kSortByDate},
    {keys::plain_press('S'), MenuAction::kSortBySize},
    {keys::plain_press('s'), MenuAction::kSortBySize},
    {keys::plain_press(keys::kEscape), MenuAction::kLeave},
    {keys::plain_press('q'), MenuAction::kLeave},
    {keys::plain_press(keys::kCtrlC), MenuAction::kLeave},
    {keys::plain_press(keys::kEnter), MenuAction::kChoose},
    {keys::extended_press(keys::kPgUp), MenuAction::kPageUp},
    {keys::extended_press(keys::kPgDn), MenuAction::kPageDown},
    {keys::extended_press(keys::kDown), MenuAction::kDown},
    {keys::extended_press(keys::kUp), MenuAction::kUp},
    {keys::extended_press(keys::kRight), MenuAction::kEditDescription},
    {keys::plain_press('/'), MenuAction::kSearch},
    {keys::extended_press(keys::kHome), MenuAction::kFirstEntry},
    {keys::extended_press(keys::kEnd), MenuAction::kLastEntry},
    {keys::plain_press('?'), MenuAction::kHelp},
    {keys::plain_press('h'), MenuAction::kHelp},
    {keys::extended_press(keys::kDelete), MenuAction::kRemove},
    {keys::extended_press(keys::kF8), MenuAction::kRemove},
    {keys::extended_press(keys::kF6), MenuAction::kRename},
};

static_assert(each_key_bound_once(kMenuKeys),
              "a key bound twice would act by whichever row comes first");

// What the help screen says an action does.
constexpr const char* menu_action_help(MenuAction action) {
  switch (action) {
    case MenuAction::kChoose:
      return "read (or export) the highlighted text";
    case MenuAction::kLeave:
      return "leave (what was changed is kept)";
    case MenuAction::kPageUp:
      return "previous page of the catalogue";
    case MenuAction::kPageDown:
      return "next page of the catalogue";
    case MenuAction::kSortByName:
      return "sort by name (the same key again: reversed)";
    case MenuAction::kSortByDate:
      return "sort by date (the same key again: reversed)";
    case MenuAction::kSortBySize:
      return "sort by size (the same key again: reversed)";
    case MenuAction::kEditDescription:
      return "edit the description";
    case MenuAction::kRemove:
      return "remove the highlighted entry (after a yes)";
    case MenuAction::kRename:
      return "give the highlighted entry another 8.3 name";
    case MenuAction::kSearch:
      return "search names, descriptions and texts";
    case MenuAction::kDown:
      return "next entry";
    case MenuAction::kUp:
      return "previous entry";
    case MenuAction::kFirstEntry:
      return "first entry";
    case MenuAction::kLastEntry:
      return "last entry";
    case MenuAction::kHelp:
      return "these keys";
  }
  return "";
}

// What the selector returns: the action and the line highlighted then.
// first_key tells whether the key was the first one read in that call (no
// key came between it and the previous command); it is not part of what
// the command is.
struct MenuCommand {
  MenuAction action;
  int16_t line;
  bool first_key = true;
  bool operator==(const MenuCommand& other) const {
    return action == other.action && line == other.line;
  }
};

struct Menu {
  int16_t line_count;  // lines in use, 1..11
  const MenuLines& names;
  bool descriptions_editable;  // Right Arrow, Delete, F8, F6 act; otherwise they are ignored
};

// Preconditions: 1 <= highlighted <= line_count <= 11; every line fits on its row.
MenuCommand run_menu_selector(Console& console, const Menu& menu, int16_t highlighted);

// What the catalogue's help names: every key of kMenuKeys, then the keys of
// the description editor that blank (description_editor.h).
std::vector<KeyHelpLine> catalogue_help_lines();

}  // namespace zelmor

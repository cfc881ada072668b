// The viewer's key bindings: one row per key, from the key event to what it
// does on a page. A new key is a new row (and, for a new action, a new case
// where the actions are carried out).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console/key_table.h"
#include "platform/console/keys.h"

namespace zelmor {

enum class ViewAction : uint8_t {
  kMarkPage,        // Enter: the page on screen becomes the marked page
  kLeave,           // Escape, Alt-X, q, Ctrl-C
  kNextForeground,  // F1, colour screens only
  kNextBackground,  // F2, colour screens only
  kPreviousPage,    // PgUp, b, Up; ignored on page 1
  kNextPage,        // PgDn, Space, Down; ignored at the end of the file
  kSwitchEncoding,  // F3: UTF-8 <-> code page 437, the page laid out again
  kFirstPage,       // Home, g
  kLastPage,        // End, G: pages through silently to the last page
  kGoToPage,        // ':' then a page number and Enter
  kSearch,          // '/' then the text and Enter: the next match from the page's top
  kNextMatch,       // n
  kPreviousMatch,   // N
  kHelp,            // ?, h: the keys of this screen, over it
};

struct ViewKeyBinding {
  keys::KeyPress key;
  ViewAction action;
};

inline constexpr std::array kViewKeys{
    ViewKeyBinding{keys::plain_press(keys::kEnter), ViewAction::kMarkPage},
    ViewKeyBinding{keys::plain_press(keys::kEscape), ViewAction::kLeave},
    ViewKeyBinding{keys::extended_press(keys::kAltX), ViewAction::kLeave},
    ViewKeyBinding{keys::extended_press(keys::kF1), ViewAction::kNextForeground},
    ViewKeyBinding{keys::extended_press(keys::kF2), ViewAction::kNextBackground},
    ViewKeyBinding{keys::extended_press(keys::kF3), ViewAction::kSwitchEncoding},
    ViewKeyBinding{keys::extended_press(keys::kPgUp), ViewAction::kPreviousPage},
    ViewKeyBinding{keys::extended_press(keys::kPgDn), ViewAction::kNextPage},
    ViewKeyBinding{keys::plain_press(' '), ViewAction::kNextPage},
    ViewKeyBinding{keys::extended_press(keys::kDown), ViewAction::kNextPage},
    ViewKeyBinding{keys::plain_press('b'), ViewAction::kPreviousPage},
    ViewKeyBinding{keys::extended_press(keys::kUp), ViewAction::kPreviousPage},
    ViewKeyBinding{keys::extended_press(keys::kHome), ViewAction::kFirstPage},
    ViewKeyBinding{keys::plain_press('g'), ViewAction::kFirstPage},
    ViewKeyBinding{keys::extended_press(keys::kEnd), ViewAction::kLastPage},
    ViewKeyBinding{keys::plain_press('G'), ViewAction::kLastPage},
    ViewKeyBinding{keys::plain_press('q'), ViewAction::kLeave},
    ViewKeyBinding{keys::plain_press(keys::kCtrlC), ViewAction::kLeave},
    ViewKeyBinding{keys::plain_press(':'), ViewAction::kGoToPage},
    ViewKeyBinding{keys::plain_press('/'), ViewAction::kSearch},
    ViewKeyBinding{keys::plain_press('n'), ViewAction::kNextMatch},
    ViewKeyBinding{keys::plain_press('N'), ViewAction::kPreviousMatch},
    ViewKeyBinding{keys::plain_press('?'), ViewAction::kHelp},
    ViewKeyBinding{keys::plain_press('h'), ViewAction::kHelp},
};

// What the help screen says an action does.
constexpr const char* view_action_help(ViewAction action) {
  switch (action) {
    case ViewAction::kMarkPage:
      return "mark this page: the text opens here";
    case ViewAction::kLeave:
      return "back to the catalogue";
    case ViewAction::kNextForeground:
      return "next text colour";
    case ViewAction::kNextBackground:
      return "next background colour";
    case ViewAction::kSwitchEncoding:
      return "next encoding: UTF-8, code page 437, Latin-1";
    case ViewAction::kPreviousPage:
      return "previous page";
    case ViewAction::kNextPage:
      return "next page";
    case ViewAction::kFirstPage:
      return "first page";
    case ViewAction::kLastPage:
      return "last page";
    case ViewAction::kGoToPage:
      return "go to a page: type its number, then Enter";
    case ViewAction::kSearch:
      return "search: type the text, then Enter";
    case ViewAction::kNextMatch:
      return "next match";
    case ViewAction::kPreviousMatch:
      return "previous match";
    case ViewAction::kHelp:
      return "these keys";
  }
  return "";
}

static_assert(each_key_bound_once(kViewKeys),
              "a key bound twice would act by whichever row comes first");

// Keys without a row are ignored.
constexpr std::optional<ViewAction> view_action(keys::KeyPress key) {
  return bound_action(kViewKeys, key);
}

}  // namespace zelmor

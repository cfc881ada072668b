// The viewer's key bindings: one row per key, from the key event to what it
// does on a page. A new key is a new row (and, for a new action, a new case
// where the actions are carried out).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/console/keys.h"

namespace zelmor {

enum class ViewAction : uint8_t {
  kMarkPage,        // Enter: the page on screen becomes the marked page
  kLeave,           // Escape, Alt-X
  kNextForeground,  // F1, colour screens only
  kNextBackground,  // F2, colour screens only
  kPreviousPage,    // PgUp; ignored on page 1
  kNextPage,        // PgDn; ignored at the end of the file
  kSwitchEncoding,  // F3: UTF-8 <-> code page 437, the page laid out again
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
};

constexpr bool each_key_bound_once() {
  for (size_t i = 0; i < kViewKeys.size(); ++i) {
    for (size_t j = i + 1; j < kViewKeys.size(); ++j) {
      if (kViewKeys[i].key == kViewKeys[j].key) return false;
    }
  }
  return true;
}
static_assert(each_key_bound_once(), "a key bound twice would act by whichever row comes first");

// Keys without a row are ignored.
constexpr std::optional<ViewAction> view_action(keys::KeyPress key) {
  for (const ViewKeyBinding& binding : kViewKeys) {
    if (binding.key == key) return binding.action;
  }
  return std::nullopt;
}

}  // namespace zelmor

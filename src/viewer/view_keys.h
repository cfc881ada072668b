// The viewer's key bindings: one row per key, from the key event to what it
// does on a page. A new key is a new row (and, for a new action, a new case
// where the actions are carried out).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/keys.h"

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

constexpr uint8_t kF3Scan = 61;

struct ViewKeyBinding {
  keys::KeyEvent key;
  ViewAction action;
};

inline constexpr std::array kViewKeys{
    ViewKeyBinding{keys::kEnter, ViewAction::kMarkPage},
    ViewKeyBinding{keys::kEscape, ViewAction::kLeave},
    ViewKeyBinding{keys::extended(keys::kAltX), ViewAction::kLeave},
    ViewKeyBinding{keys::extended(keys::kF1), ViewAction::kNextForeground},
    ViewKeyBinding{keys::extended(keys::kF2), ViewAction::kNextBackground},
    ViewKeyBinding{keys::extended(kF3Scan), ViewAction::kSwitchEncoding},
    ViewKeyBinding{keys::extended(keys::kPgUp), ViewAction::kPreviousPage},
    ViewKeyBinding{keys::extended(keys::kPgDn), ViewAction::kNextPage},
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
constexpr std::optional<ViewAction> view_action(keys::KeyEvent key) {
  for (const ViewKeyBinding& binding : kViewKeys) {
    if (binding.key == key) return binding.action;
  }
  return std::nullopt;
}

}  // namespace zelmor

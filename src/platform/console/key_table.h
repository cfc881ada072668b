// What every screen's key table holds to, checked where the table stands:
// a table is rows of `key` and `action`, a key bound at most once (a key
// bound twice would act by whichever row comes first), and a key looked up
// that has no row is ignored. A key hint is a key a screen names on itself
// beside what it does ("Escape=Exit"); its key must be bound to that action
// in the screen's table, so a hint cannot name a key the table lacks.
// Header-only and constexpr, so the checks run as static_asserts.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/console/keys.h"

namespace zelmor {

template <typename Table>
constexpr bool each_key_bound_once(const Table& table) {
  for (size_t i = 0; i < std::size(table); ++i) {
    for (size_t j = i + 1; j < std::size(table); ++j) {
      if (table[i].key == table[j].key) return false;
    }
  }
  return true;
}

template <typename Table>
constexpr auto bound_action(const Table& table, keys::KeyPress key)
    -> std::optional<decltype(table[0].action)> {
  for (const auto& binding : table) {
    if (binding.key == key) return binding.action;
  }
  return std::nullopt;
}

// How a screen names a key beside its action: `form` is the text as the
// screen shows it, with "{}" where the key's name stands ("   <{}>ame").
template <typename Action>
struct KeyHint {
  keys::KeyPress key;
  Action action;
  std::string_view form;
};

inline constexpr std::string_view kKeyNamePlace = "{}";

// Every hint's key is bound to the hint's action, and its form names the
// key exactly once.
template <typename Table, typename Hints>
constexpr bool hints_follow_table(const Table& table, const Hints& hints) {
  for (const auto& hint : hints) {
    if (bound_action(table, hint.key) != hint.action) return false;
    const size_t place = hint.form.find(kKeyNamePlace);
    if (place == std::string_view::npos) return false;
    if (hint.form.find(kKeyNamePlace, place + 1) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace zelmor

// The help screen: the keys of the screen in use, drawn over it in a box
// until any key is pressed; the cells under it are then put back, with the
// bottom row's notice state, so the screen goes on exactly as it was.
//
// A screen builds its lines from its own key table (key_help_lines), so the
// help can never name a key the table lacks or miss one it binds. The keys a
// screen names on itself (its hints, key_table.h) are spelled here too.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/key_name.h"
#include "platform/console/key_table.h"

namespace zelmor {

struct KeyHelpLine {
  std::string keys;  // "PgDn, Space, Down"
  std::string what;  // "next page"
};

// One line per action, in the order the table first binds each, naming
// every key bound to it. `Binding` has `key` and `action`; `what(action)`
// says what the action does.
template <typename Binding, typename What>
std::vector<KeyHelpLine> key_help_lines(std::span<const Binding> table, What what) {
  std::vector<KeyHelpLine> lines;
  for (size_t i = 0; i < table.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen = seen || table[j].action == table[i].action;
    if (seen) continue;
    KeyHelpLine line{keys::key_name(table[i].key), what(table[i].action)};
    for (size_t j = i + 1; j < table.size(); ++j) {
      if (table[j].action == table[i].action) line.keys += ", " + keys::key_name(table[j].key);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A hint as the screen shows it: its form with the key's name in place.
std::string hint_text(keys::KeyPress key, std::string_view form);

template <typename Action>
std::string hint_text(const KeyHint<Action>& hint) {
  return hint_text(hint.key, hint.form);
}

// Hints one after another, as one piece of a row.
template <typename Hints>
std::string hints_text(const Hints& hints) {
  std::string text;
  for (const auto& hint : hints) text += hint_text(hint);
  return text;
}

// The help's text, row by row inside the box: a title, the lines, and how
// to leave. At most 20 rows, so the box fits a 24-row terminal.
std::vector<std::string> key_help_text(const std::string& title,
                                       std::span<const KeyHelpLine> lines);

// Shows the help over the screen, waits for one key, and puts the screen back.
void show_key_help(Console& console, const std::string& title, std::span<const KeyHelpLine> lines);

}  // namespace zelmor

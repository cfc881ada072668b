// An action's text is the help screen's; its keys come from the tables. A
// letter bound in both cases (n and N to sort by name) is named once.
#include "shell/key_names.h"

#include <algorithm>
#include <utility>

#include "catalogue/menu_selector.h"
#include "platform/ascii.h"
#include "viewer/view_keys.h"

namespace zelmor {
namespace {

template <typename Action, typename Bindings, typename Text>
std::vector<KeyLine> lines_of(const Bindings& bindings, Text text) {
  std::vector<std::pair<Action, std::vector<std::string>>> grouped;
  for (const auto& binding : bindings) {
    auto group = std::find_if(grouped.begin(), grouped.end(),
                              [&](const auto& g) { return g.first == binding.action; });
    if (group == grouped.end()) {
      grouped.push_back({binding.action, {}});
      group = grouped.end() - 1;
    }
    std::string name = key_name(binding.key);
    // n and N for one action read as one key.
    const bool same_letter =
        std::any_of(group->second.begin(), group->second.end(), [&](const std::string& n) {
          return n.size() == 1 && name.size() == 1 && ascii::lower(n) == ascii::lower(name);
        });
    if (!same_letter) group->second.push_back(std::move(name));
  }
  std::vector<KeyLine> lines;
  for (const auto& [action, names] : grouped) {
    std::string keys;
    for (const std::string& n : names) keys += (keys.empty() ? "" : ", ") + n;
    lines.push_back({keys, text(action)});
  }
  return lines;
}

}  // namespace

std::string key_name(keys::KeyPress key) {
  if (key.is_extended()) {
    switch (key.scan) {
      case keys::kAltX:
        return "Alt-X";
      case keys::kF1:
        return "F1";
      case keys::kF2:
        return "F2";
      case keys::kF3:
        return "F3";
      case keys::kHome:
        return "Home";
      case keys::kEnd:
        return "End";
      case keys::kUp:
        return "Up";
      case keys::kDown:
        return "Down";
      case keys::kLeft:
        return "Left Arrow";
      case keys::kRight:
        return "Right Arrow";
      case keys::kPgUp:
        return "PgUp";
      case keys::kPgDn:
        return "PgDn";
      default:
        return "?";
    }
  }
  switch (key.ch) {
    case keys::kEnter:
      return "Enter";
    case keys::kEscape:
      return "Escape";
    case keys::kCtrlC:
      return "Ctrl-C";
    case ' ':
      return "Space";
    default:
      if (key.ch > ' ' && key.ch < 127) return std::string(1, static_cast<char>(key.ch));
      return "?";
  }
}

std::vector<KeyLine> catalogue_key_lines() {
  return lines_of<MenuAction>(kMenuKeys, menu_action_help);
}

std::vector<KeyLine> reader_key_lines() {
  return lines_of<ViewAction>(kViewKeys, view_action_help);
}

}  // namespace zelmor

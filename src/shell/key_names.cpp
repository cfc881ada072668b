// An action's text is written here once; its keys come from the tables. A
// letter bound in both cases (n and N to sort by name) is named once.
#include "shell/key_names.h"

#include <algorithm>
#include <utility>

#include "catalogue/menu_selector.h"
#include "platform/ascii.h"
#include "viewer/view_keys.h"

namespace zelmor {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points at an
// action added without its text.
const char* menu_action_text(MenuAction action) {
  switch (action) {
    case MenuAction::kChoose:
      return "read the highlighted text (in export mode: write it to disk)";
    case MenuAction::kLeave:
      return "leave; descriptions, colours and marked pages are saved";
    case MenuAction::kPageUp:
      return "previous page";
    case MenuAction::kPageDown:
      return "next page";
    case MenuAction::kSortByName:
      return "sort by name";
    case MenuAction::kSortByDate:
      return "sort by date";
    case MenuAction::kSortBySize:
      return "sort by size";
    case MenuAction::kEditDescription:
      return "type a description (Enter keeps it, Escape cancels)";
    case MenuAction::kSearch:
      return "search names, descriptions and texts";
    case MenuAction::kDown:
      return "move the highlight down";
    case MenuAction::kUp:
      return "move the highlight up";
  }
  // Reached only by a value without a case; its help line would then show the keys with no text
  // beside them.
  return "";
}

const char* view_action_text(ViewAction action) {
  switch (action) {
    case ViewAction::kMarkPage:
      return "mark this page: the text opens here next time";
    case ViewAction::kLeave:
      return "back to the catalogue (Ctrl-C twice: leave)";
    case ViewAction::kNextForeground:
      return "next text colour";
    case ViewAction::kNextBackground:
      return "next background colour";
    case ViewAction::kPreviousPage:
      return "previous page";
    case ViewAction::kNextPage:
      return "next page";
    case ViewAction::kSwitchEncoding:
      return "switch between UTF-8 and code page 437";
    case ViewAction::kFirstPage:
      return "first page";
    case ViewAction::kLastPage:
      return "last page";
    case ViewAction::kGoToPage:
      return "go to the page whose number follows (then Enter)";
    case ViewAction::kSearch:
      return "search for the text that follows (then Enter), case ignored";
    case ViewAction::kNextMatch:
      return "next match";
    case ViewAction::kPreviousMatch:
      return "previous match";
  }
  return "";
}

// Turns a key table into help lines in two passes: the first gathers the key names under their
// action, the second joins them and asks `text` for the wording once per action. Action cannot be
// deduced from the arguments, so callers name it.
template <typename Action, typename Bindings, typename Text>
std::vector<KeyLine> lines_of(const Bindings& bindings, Text text) {
  // A vector of pairs rather than a map, so the lines come out in the order in which the actions
  // first appear in the table, and the names in the order of their bindings.
  std::vector<std::pair<Action, std::vector<std::string>>> grouped;
  for (const auto& binding : bindings) {
    auto group = std::find_if(grouped.begin(), grouped.end(),
                              [&](const auto& g) { return g.first == binding.action; });
    if (group == grouped.end()) {
      grouped.push_back({binding.action, {}});
      // push_back may move the elements and leaves the old end iterator invalid, so the new group
      // is located afresh.
      group = grouped.end() - 1;
    }
    std::string name = key_name(binding.key);
    // n and N for one action read as one key.
    const bool same_letter =
        std::any_of(group->second.begin(), group->second.end(), [&](const std::string& n) {
          // Only one-character names are compared this way: after "n", a binding for "N" is
          // dropped and the first spelling stays. Longer names such as "Home" are never folded, so
          // binding the same one twice to an action would list it twice.
          return n.size() == 1 && name.size() == 1 && ascii::lower(n) == ascii::lower(name);
        });
    if (!same_letter) group->second.push_back(std::move(name));
  }
  std::vector<KeyLine> lines;
  for (const auto& [action, names] : grouped) {
    std::string keys;
    // The separator goes in only once something precedes it: "n" and "Space" become "n, Space".
    for (const std::string& n : names) keys += (keys.empty() ? "" : ", ") + n;
    lines.push_back({keys, text(action)});
  }
  return lines;
}

}  // namespace

// The result is never empty: a key without a name here reads "?", so a newly bound special key
// needs its own case to show up properly in the help.
std::string key_name(keys::KeyPress key) {
  // Extended keys are told apart by scan code alone; the character is looked at only for the
  // others.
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
      // Codes 33 to 126 are the visible ASCII characters and name themselves, so 110 gives "n".
      // Space has its own case because it would not show in a list; other control codes, 127 and
      // anything above give "?".
      if (key.ch > ' ' && key.ch < 127) return std::string(1, static_cast<char>(key.ch));
      return "?";
  }
}

std::vector<KeyLine> catalogue_key_lines() {
  return lines_of<MenuAction>(kMenuKeys, menu_action_text);
}

std::vector<KeyLine> reader_key_lines() {
  return lines_of<ViewAction>(kViewKeys, view_action_text);
}

}  // namespace zelmor

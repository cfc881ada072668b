// The keys the catalogue page names on itself, beside what they do (their
// places are catalogue_layout.h's): the commands of row 11, the description
// hint of row 12 and the keys line of row 25. Each is bound to its action in
// kMenuKeys, checked here, so the page cannot name a key the table lacks;
// the help (? or h) names every key.
#pragma once

#include <array>
#include <string_view>

#include "catalogue/menu_selector.h"
#include "platform/console/key_table.h"

namespace zelmor {

using MenuKeyHint = KeyHint<MenuAction>;

// Row 11 is the choose key's hint, the word for what it does in this mode,
// then the command hints.
inline constexpr MenuKeyHint kChooseKeyHint{keys::plain_press(keys::kEnter), MenuAction::kChoose,
                                            "{} = "};
inline constexpr std::string_view kChooseInViewMode = " View   ";
inline constexpr std::string_view kChooseInExportMode = " Export ";
inline constexpr std::array kCommandKeyHints{
    MenuKeyHint{keys::plain_press(keys::kEscape), MenuAction::kLeave, "   {}=Exit"},
    MenuKeyHint{keys::plain_press('N'), MenuAction::kSortByName, "   <{}>ame"},
    MenuKeyHint{keys::plain_press('D'), MenuAction::kSortByDate, " <{}>ate"},
    MenuKeyHint{keys::plain_press('S'), MenuAction::kSortBySize, " <{}>ize"},
};

// Row 12, where descriptions are editable.
inline constexpr MenuKeyHint kDescriptionKeyHint{
    keys::extended_press(keys::kRight), MenuAction::kEditDescription, "{} Arrow = phrases   "};

// Row 25: the keys added to those of row 11, and where to find them all.
inline constexpr std::array kKeysLineHints{
    MenuKeyHint{keys::plain_press('q'), MenuAction::kLeave, "{} "},
    MenuKeyHint{keys::plain_press(keys::kCtrlC), MenuAction::kLeave, "{} = Exit   "},
    MenuKeyHint{keys::plain_press('/'), MenuAction::kSearch, "{} = Search   "},
    MenuKeyHint{keys::plain_press('?'), MenuAction::kHelp, "{} = keys   "},
};
inline constexpr std::string_view kAllKeysPointer = "zelmor --help = all keys";

static_assert(hints_follow_table(kMenuKeys, std::array{kChooseKeyHint, kDescriptionKeyHint}) &&
                  hints_follow_table(kMenuKeys, kCommandKeyHints) &&
                  hints_follow_table(kMenuKeys, kKeysLineHints),
              "a hint names a key bound to what it says, once");

}  // namespace zelmor

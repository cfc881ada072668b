// The keys the reader names on its title rows, beside what they do (their
// places are reader_layout.h's). Each is bound to its action in kViewKeys,
// checked here, so the rows cannot name a key the table lacks; the help (?
// or h) names every key.
#pragma once

#include <array>

#include "platform/console/key_table.h"
#include "viewer/view_keys.h"

namespace zelmor {

using ViewKeyHint = KeyHint<ViewAction>;

// Row 1 on colour screens, from the colour keys' column: the colour keys
// act only there.
inline constexpr std::array kColourKeyHints{
    ViewKeyHint{keys::extended_press(keys::kF1), ViewAction::kNextForeground, "{}= Foreground    "},
    ViewKeyHint{keys::extended_press(keys::kF2), ViewAction::kNextBackground, "{}= Background"},
};
// Row 1 from the mark key's column.
inline constexpr ViewKeyHint kMarkKeyHint{keys::plain_press(keys::kEnter), ViewAction::kMarkPage,
                                          "   {}= mark page"};
// Row 2, before the name of the encoding the key switches to.
inline constexpr ViewKeyHint kEncodingKeyHint{keys::extended_press(keys::kF3),
                                              ViewAction::kSwitchEncoding, "{}= "};

static_assert(hints_follow_table(kViewKeys, kColourKeyHints) &&
                  hints_follow_table(kViewKeys, std::array{kMarkKeyHint, kEncodingKeyHint}),
              "a hint names a key bound to what it says, once");

}  // namespace zelmor

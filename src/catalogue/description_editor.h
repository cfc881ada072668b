// The description editor: one line edited in place, in a field of fixed
// width that starts at the cursor. Editing always overwrites; no character
// ever shifts sideways. Typed characters go straight into the character
// bytes of the screen cells, so the field shows the edit as it stands and
// keeps the colours the caller drew it in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/console/key_table.h"
#include "platform/console/keys.h"

namespace zelmor {

// The keys that blank more than Backspace does. They are named in the
// catalogue's help; typing, Backspace, the arrows, Enter and Escape act as
// the field shows.
enum class FieldAction : uint8_t {
  kBlankField,      // every position blank, the cursor on the first
  kBlankCharacter,  // the position under the cursor blank; the cursor stays
};

struct FieldKeyBinding {
  keys::KeyPress key;
  FieldAction action;
};

constexpr FieldKeyBinding kFieldKeys[] = {
    {keys::plain_press(keys::kCtrlU), FieldAction::kBlankField},
    {keys::extended_press(keys::kDelete), FieldAction::kBlankCharacter},
};

static_assert(each_key_bound_once(kFieldKeys),
              "a key bound twice would act by whichever row comes first");

constexpr const char* field_action_help(FieldAction action) {
  switch (action) {
    case FieldAction::kBlankField:
      return "description: blank all, cursor to the start";
    case FieldAction::kBlankCharacter:
      return "description: blank the cursor's character";
  }
  return "";
}

// Preconditions: the cursor stands on the field's first character, the
// window is the whole screen and the field fits on the cursor's row.
// Returns the edited text, padded with spaces to `width` characters, on
// Enter; `text` exactly as passed on Escape. The cursor is shown while
// editing only.
std::string edit_in_place(Console& console, std::string text, uint8_t width);

}  // namespace zelmor

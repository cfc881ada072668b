// The description editor: one line edited in place, in a field of fixed
// width that starts at the cursor. Editing always overwrites; no character
// ever shifts sideways. Typed characters go straight into the character
// bytes of the screen cells, so the field shows the edit as it stands and
// keeps the colours the caller drew it in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/console.h"

namespace zelmor {

// Preconditions: the cursor stands on the field's first character, the
// window is the whole screen and the field fits on the cursor's row.
// Returns the edited text, padded with spaces to `width` characters, on
// Enter; `text` exactly as passed on Escape. The cursor is shown while
// editing only.
std::string edit_in_place(Console& console, std::string text, uint8_t width);

}  // namespace zelmor

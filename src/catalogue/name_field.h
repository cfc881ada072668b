// A name in a field of the catalogue (a text's real name, the library's
// name on row 2): the host's bytes (UTF-8 as a rule) as one line of visible
// characters (shown_text's rules: controls in
// caret notation, characters that reorder or hide text as <U+XXXX>), a
// wide character in two cells, a mark on the cell before it, and cut with
// "…" where the name does not fit. The field's cells past the name are blank.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console/screen.h"

namespace zelmor {

// The `width` cells of the field, in attribute `attr`.
std::vector<screen_cell_record> name_field_cells(std::string_view name, int width, uint8_t attr);

}  // namespace zelmor

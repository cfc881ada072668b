// Removing and renaming the highlighted entry from the catalogue. Both ask on
// row 25 and are written at once, as a sort is: into the current record,
// made again there, when another run changed it meanwhile. A library this
// run cannot write keeps the change on screen for the session, and leaving
// says that it was not saved.
#pragma once

#include "catalogue/catalogue_state.h"
#include "platform/console/console.h"
#include "store/container.h"

namespace zelmor {

// "Remove NAME from the library? (y/n)": y removes the highlighted entry,
// any other key keeps it.
void remove_selected(Console& console, Container& container, CatalogueState& state);

// A prompt holding the real name (the stored name when it has none the
// prompt can show); Enter renames as --rename does, Escape keeps it. A
// refused name is said on row 25 and nothing changes.
void rename_selected(Console& console, Container& container, CatalogueState& state);

}  // namespace zelmor

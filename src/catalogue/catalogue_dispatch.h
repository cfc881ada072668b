// Carrying out the command the menu selector returned: sort, edit, leave
// (Escape), PgUp, PgDn, or the chosen line (export or view). Every command
// but leaving leaves the state ready for the next rebuild of the page.
#pragma once

#include <optional>

#include "catalogue/catalogue_state.h"
#include "catalogue/menu_selector.h"
#include "catalogue/show_catalogue.h"
#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

// How the catalogue is left when the command leaves it (Escape, the last
// entry removed); none while it goes on.
[[nodiscard]] std::optional<CatalogueLeave> dispatch_command(Console& console, Container& container,
                                                             CopyBuffer& buffer,
                                                             CatalogueState& state,
                                                             MenuCommand command);

// Sorts the entries by the sort action (the other way round when
// `descending`) and writes the record at once (into the current record,
// sorted again, when another run changed it meanwhile).
void sort_catalogue(Container& container, MenuAction sort, bool descending = false);

}  // namespace zelmor

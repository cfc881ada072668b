// Carrying out what the menu selector returned. The tests run in a fixed
// order and the first that holds decides: sort, edit, Escape, PgUp, PgDn,
// then Enter (export or view). Every command but Escape leaves the state
// ready for the next rebuild of the page.
#pragma once

#include "catalogue/catalogue_state.h"
#include "store/run_context.h"

namespace zelmor {

void dispatch_command(RunContext& ctx, CatalogueState& state);

// Sorts the entries by the command code and writes the record at once.
void sort_catalogue(RunContext& ctx, int16_t key);

}  // namespace zelmor

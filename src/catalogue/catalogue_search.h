// Search across the library from the catalogue: '/' and a text on row 25
// move the highlight (and the page) to the next entry after the highlighted
// one, wrapping, whose name, real name, description or stored text holds the text,
// case ignored as in the reader; row 25 then tells how many entries hold
// it, or "not found". An empty prompt repeats the last search. Enter right
// after the search, on the entry found, opens the reader on its first page
// with a match; any other command first forgets what was found.
#pragma once

#include <string>

#include "catalogue/catalogue_state.h"
#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

void search_catalogue(Console& console, const Container& container, CopyBuffer& buffer,
                      CatalogueState& state);

// The search the reader is to open with for the selected entry: the last
// search when `found_entry` is the entry it found in a stored text (0: none).
std::string reader_search_for(const CatalogueState& state, int found_entry);

}  // namespace zelmor

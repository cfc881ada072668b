// Search across the library from the catalogue: '/' and a text on row 25
// move the highlight (and the page) to the next entry after the highlighted
// one, wrapping, whose name, description or stored text holds the text,
// case ignored as in the reader; row 25 then tells how many entries hold
// it, or "not found". An empty prompt repeats the last search. Enter on the
// entry found opens the reader on its first page with a match.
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
// search when its text holds it and it is the entry the search found.
std::string reader_search_for(const CatalogueState& state);

}  // namespace zelmor

// Building and drawing one page of the catalogue: everything but the name
// column, which the menu selector draws. The whole screen is redrawn every
// time; no screen state survives a command.
#pragma once

#include "catalogue/catalogue_state.h"
#include "platform/console/console.h"
#include "store/container.h"

namespace zelmor {

// Counts the page's lines into lines_on_page and copies their names into page_names.
void build_page(const Container& container, CatalogueState& state);

// Draws the banner, the usage lines and, with files stored, the command
// line, the page indicator and the size, date and description columns.
// With no file stored it shows the "No Files" notice in their place (the
// caller waits for its key and leaves).
void draw_page(Console& console, const Container& container, const CatalogueState& state);

enum class DescriptionShown {
  kAsCatalogued,  // the real name where the description is empty or the import made it from it
  kAsStored,      // the description itself, as it is edited
};

// The description column of the entry's line `row`, to the screen's edge,
// in the console's text attribute. A description the user typed is shown
// as it is; otherwise, for a text whose real name is not its stored name,
// that name.
void draw_description(Console& console, const Entry& entry, int row, DescriptionShown shown);

}  // namespace zelmor

// Where a text's reading state (the encoding chosen with F3, the byte it
// was left at) is kept: in the library, with its other facts, written when
// the catalogue writes; for a library this user cannot write, in the user's
// own reading-state file (platform/files/reading_state_file.h), by the
// text's checksum, so that reading never makes a read-only run end with
// "changes not saved". A text whose checksum is not known keeps none there.
#pragma once

#include <optional>

#include "store/container.h"
#include "text/text_encoding.h"

namespace zelmor {

// The reading state of entry k as this user last left it.
ReadingState reading_state_of(const Container& container, int k);

// Keeps `state` for entry k. True when the library's entries changed by it
// (the catalogue then has a record to write).
bool keep_reading_state(Container& container, int k, const ReadingState& state);

// The encoding a chosen one stands for; none for kNone.
std::optional<TextEncoding> shown_encoding(ChosenEncoding chosen);
ChosenEncoding chosen_encoding(std::optional<TextEncoding> shown);

}  // namespace zelmor

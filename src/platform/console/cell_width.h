// How many screen cells a Unicode character takes: 2 for East Asian wide
// and fullwidth characters, 0 for combining marks and other characters that
// only modify their neighbour, 1 for everything else. A fixed table, not the
// locale's wcwidth, so that a page lays out the same on every machine; it
// covers the common ranges, not every corner of Unicode.
#pragma once

#include <cstdint>

namespace zelmor {

uint8_t cell_width(char32_t ch);

}  // namespace zelmor

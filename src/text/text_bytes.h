// Bytes of a stored text that the reader gives a meaning of their own, for
// every encoding alike: the layout draws them, and the search reads the
// text as the layout draws it.
#pragma once

#include <cstdint>

namespace zelmor {

// The character after it is drawn over the one before it (struck over).
constexpr uint8_t kBackspace = 8;

}  // namespace zelmor

/*
 * Cuts the padding from stored names and tests whether a name may become an output file, by its
 * first character and then character by character.
 */
#include "transfer/export_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace zelmor {
namespace {

// Taking the code unsigned keeps bytes from 128 up out of the below-32 test.
bool forbidden(unsigned char c) {
  if (c < 32 || c == 127) return true;
  constexpr std::string_view kReserved = "/\\:*?";
  return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string trimmed_name(std::string_view stored) {
  return std::string(ascii::trim_right(stored));
}

bool is_plain_dos_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return forbidden(static_cast<unsigned char>(c)); });
}

}  // namespace zelmor

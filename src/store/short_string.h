// Length-prefixed strings of at most N characters, as the directory record
// stores them: one length byte, then N character bytes. The bytes after the
// length carry no meaning but are kept as they stand, so a record read and
// written back is unchanged. A length byte larger than N reads as N.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmor {

template <size_t N>
struct ShortString {
  uint8_t length_byte = 0;
  std::array<uint8_t, N> chars{};

  size_t length() const { return std::min<size_t>(length_byte, N); }
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(chars.data()), length());
  }
  // Stores the first N characters of text; the bytes beyond them stay.
  void assign(std::string_view text) {
    const size_t n = std::min(text.size(), N);
    std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, chars.begin());
    length_byte = static_cast<uint8_t>(n);
  }
  bool operator==(const ShortString&) const = default;
};

// Compares byte by byte on unsigned codes; a prefix is smaller than the longer string.
template <size_t N>
int compare(const ShortString<N>& a, const ShortString<N>& b) {
  const size_t n = std::min(a.length(), b.length());
  for (size_t i = 0; i < n; ++i) {
    if (a.chars[i] != b.chars[i]) return a.chars[i] < b.chars[i] ? -1 : 1;
  }
  if (a.length() == b.length()) return 0;
  return a.length() < b.length() ? -1 : 1;
}

}  // namespace zelmor

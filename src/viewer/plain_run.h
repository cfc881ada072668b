// How many bytes from a place in a block are plain printable ASCII
// (0x20..0x7E): the bytes that, in every encoding the reader has, take one
// cell each and nothing else. The counting layout steps over such runs in
// bulk; every other byte goes through the renderer's own byte rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zelmor {

constexpr bool is_plain_ascii(uint8_t b) {
  return b >= 0x20 && b <= 0x7E;
}

// The length of the run of plain bytes that begins at bytes[from], looking
// at no more than `limit` bytes; from + limit must not pass the span's end.
// Bytes of the span outside that range may be read but never count.
size_t plain_run_length(std::span<const uint8_t> bytes, size_t from, size_t limit);

}  // namespace zelmor

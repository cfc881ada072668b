// Little-endian integers at a position of a byte buffer, as every structure
// the library keeps on disk stores them. The caller makes sure the bytes are
// there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmor::le {

template <typename Unsigned>
void put(uint8_t* at, Unsigned value) {
  for (size_t i = 0; i < sizeof(Unsigned); ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename Unsigned>
Unsigned get(const uint8_t* at) {
  Unsigned value = 0;
  for (size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(at[i]) << (8 * i);
  return value;
}

inline void put64(uint8_t* at, uint64_t value) {
  put<uint64_t>(at, value);
}
inline void put32(uint8_t* at, uint32_t value) {
  put<uint32_t>(at, value);
}
inline uint64_t get64(const uint8_t* at) {
  return get<uint64_t>(at);
}
inline uint32_t get32(const uint8_t* at) {
  return get<uint32_t>(at);
}

}  // namespace zelmor::le

// XXH3 checksums (libxxhash, linked statically): the 128-bit one of a stored
// text, computed block by block as the bytes go by and shown as the 32
// lowercase hexadecimal digits `xxhsum -H2` prints; and the 64-bit one
// (seed 0, as `xxhsum -H3` prints it) of the small structures a library
// keeps about itself. The library's own header stays out of every other
// file, so the layers above see standard types only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelmor {

struct Checksum128 {
  uint64_t high = 0;
  uint64_t low = 0;
  bool operator==(const Checksum128&) const = default;
};

// The canonical form: 16 bytes, the high half first, each half big-endian
// (the order of the digits xxhsum prints).
using CanonicalChecksum = std::array<uint8_t, 16>;
CanonicalChecksum canonical_bytes(const Checksum128& checksum);
Checksum128 from_canonical(const CanonicalChecksum& bytes);

// 32 lowercase hexadecimal digits, as `xxhsum -H2` prints them.
std::string checksum_hex(const Checksum128& checksum);
// The checksum those digits spell; none unless exactly 32 hexadecimal digits.
std::optional<Checksum128> checksum_from_hex(std::string_view digits);

// XXH3-128 of bytes that arrive in pieces: the same as of all of them at once.
class ChecksumStream {
 public:
  ChecksumStream();
  ~ChecksumStream();
  ChecksumStream(const ChecksumStream&) = delete;
  ChecksumStream& operator=(const ChecksumStream&) = delete;

  void add(std::span<const uint8_t> bytes);
  Checksum128 result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Checksum128 checksum128(std::span<const uint8_t> bytes);
// XXH3-64, seed 0.
uint64_t checksum64(std::span<const uint8_t> bytes);

}  // namespace zelmor

// The streaming state lives on the heap (XXH3_createState): its layout is
// the library's, and only this file sees it.
#include "platform/files/checksum.h"

#include <xxhash.h>

#include <new>

namespace zelmor {

struct ChecksumStream::State {
  XXH3_state_t* xxh = nullptr;
};

CanonicalChecksum canonical_bytes(const Checksum128& checksum) {
  CanonicalChecksum bytes{};
  for (size_t i = 0; i < 8; ++i) {
    // Byte 0 takes the top eight bits by a shift of 56, byte 7 the lowest by a shift of 0;
    // shifting keeps the order independent of the host's.
    bytes[i] = static_cast<uint8_t>(checksum.high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<uint8_t>(checksum.low >> (56 - 8 * i));
  }
  return bytes;
}

Checksum128 from_canonical(const CanonicalChecksum& bytes) {
  Checksum128 checksum;
  for (size_t i = 0; i < 8; ++i) {
    // Eight turns push bytes[0] up to the top of high and bytes[8] to the top of low, undoing
    // canonical_bytes.
    checksum.high = checksum.high << 8 | bytes[i];
    checksum.low = checksum.low << 8 | bytes[8 + i];
  }
  return checksum;
}

std::string checksum_hex(const Checksum128& checksum) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : canonical_bytes(checksum)) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Capital A to F gives none, so a text accepted here comes back unchanged from checksum_hex.
std::optional<Checksum128> checksum_from_hex(std::string_view digits) {
  if (digits.size() != 32) return std::nullopt;
  CanonicalChecksum bytes{};
  for (size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    int value = 0;
    if (c >= '0' && c <= '9') {
      value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // The even digit is stored first and pushed up by the odd one: "a3" leaves 0x0a, then 0xa3.
    bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] << 4 | value);
  }
  return from_canonical(bytes);
}

ChecksumStream::ChecksumStream() : state_(std::make_unique<State>()) {
  state_->xxh = XXH3_createState();
  // The destructor does not run after this throw; state_ still frees State, and xxh is null.
  if (state_->xxh == nullptr) throw std::bad_alloc();
  XXH3_128bits_reset(state_->xxh);
}

// State does not free xxh itself, so that must happen before state_ deletes it.
ChecksumStream::~ChecksumStream() {
  XXH3_freeState(state_->xxh);
}

void ChecksumStream::add(std::span<const uint8_t> bytes) {
  XXH3_128bits_update(state_->xxh, bytes.data(), bytes.size());
}

// Taking the digest leaves the state unchanged, so add may go on afterwards.
Checksum128 ChecksumStream::result() const {
  const XXH128_hash_t hash = XXH3_128bits_digest(state_->xxh);
  return {hash.high64, hash.low64};
}

Checksum128 checksum128(std::span<const uint8_t> bytes) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  return {hash.high64, hash.low64};
}

uint64_t checksum64(std::span<const uint8_t> bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace zelmor

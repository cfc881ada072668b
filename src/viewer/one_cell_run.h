// Runs of bytes that each take one cell and nothing else, found sixteen
// bytes at a time: the counting layout steps over such a run in one step. Each
// encoding has its own set of such bytes, every one of which is, to the model
// of a shown cell (text/shown_char.h), a glyph one cell wide whatever stands
// around it (tests/viewer/shown_cells_test.cpp holds the sets to it):
//   code page 437  0x20..0xFE: every byte but the controls and 255 is a glyph
//   UTF-8          0x20..0x7F: from 0x80 up a byte is part of a sequence
//   Latin-1        0x20..0x7F and 0xA0..0xFF, the code points of the same
//                  number; 0x80..0x9F are Windows-1252 letters or controls
// Sixteen bytes are looked at a step, each tested alone: no byte's test
// depends on another's.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "text/text_encoding.h"

namespace zelmor::one_cell {

constexpr size_t kStep = 16;

// Whether a byte belongs to the encoding's set, in a form a compiler turns
// into sixteen lanes at once: byte arithmetic and one comparison.
template <TextEncoding encoding>
constexpr bool in_set(uint8_t b) {
  if constexpr (encoding == TextEncoding::kCp437) {
    return static_cast<uint8_t>(b + 1) >= 0x21;  // 255 turns 0, the controls 1..0x20
  } else if constexpr (encoding == TextEncoding::kUtf8) {
    return static_cast<uint8_t>(b - 0x20) < 0x60;
  } else {
    return (b & 0x60) != 0;  // bits 6 and 5 both clear: below 0x20, or 0x80..0x9F
  }
}

// For each of the sixteen bytes at p, all ones if it is outside the set,
// else 0. A plain loop over a fixed count, which the compiler does in
// vector registers where the target has them.
template <TextEncoding encoding>
std::array<uint8_t, kStep> outside_flags(const uint8_t* p) {
  std::array<uint8_t, kStep> flags;
  for (size_t k = 0; k < kStep; ++k) flags[k] = in_set<encoding>(p[k]) ? 0 : 0xFF;
  return flags;
}

// The flags read as two words, the first byte in memory the lowest of the
// first word on a little-endian machine and the highest on a big-endian one.
struct FlagWords {
  explicit FlagWords(const std::array<uint8_t, kStep>& flags) {
    std::memcpy(words, flags.data(), kStep);
  }
  bool any() const { return (words[0] | words[1]) != 0; }
  // The index of the first flag set; one must be. Both words are counted
  // and one picked, not branched on: which half holds the flag is as good
  // as random.
  size_t first() const {
    // A word of no flags counts 64 zero bits; then the second word's count
    // is added to it.
    const auto in_first = static_cast<uint64_t>(zero_bits_before(words[0]));
    const auto in_second = static_cast<uint64_t>(zero_bits_before(words[1]));
    const uint64_t second_wanted = uint64_t{0} - static_cast<uint64_t>(words[0] == 0);
    return static_cast<size_t>((in_first + (in_second & second_wanted)) / 8);
  }
  static int zero_bits_before(uint64_t word) {
    return std::endian::native == std::endian::little ? std::countr_zero(word)
                                                      : std::countl_zero(word);
  }
  uint64_t words[2];
};

// The run's end when fewer than sixteen bytes are left to look at (the
// row's or the block's last few): `left` of them from p, in a span that
// ends at `end`.
template <TextEncoding encoding>
size_t short_run_length(const uint8_t* p, size_t left, const uint8_t* end) {
  std::array<uint8_t, kStep> flags{};
  if (end - p >= static_cast<std::ptrdiff_t>(kStep)) {
    flags = outside_flags<encoding>(p);
  } else {
    // At the span's end: the bytes left, then bytes of the set ('a') in
    // place of the missing ones, cut off by the flag at `left` below.
    std::array<uint8_t, kStep> last;
    last.fill('a');
    std::memcpy(last.data(), p, left);
    flags = outside_flags<encoding>(last.data());
  }
  flags[left] = 0xFF;
  return FlagWords(flags).first();
}

// The length of the run of bytes of the set that begins at p, looking at
// no more than `limit` bytes, in a span that ends at `end` (p + limit must
// not pass it). Bytes of the span after the range may be read but never
// count; no byte outside the span is read. Always inlined: the counting
// loop calls it at every line, and a call costs as much as the scan.
template <TextEncoding encoding>
[[gnu::always_inline]] inline size_t run_length(const uint8_t* const p, size_t limit,
                                                const uint8_t* end) {
  const uint8_t* q = p;
  if (limit >= kStep) {
    for (const uint8_t* const last_step = p + (limit - kStep); q <= last_step; q += kStep) {
      if (const FlagWords flags(outside_flags<encoding>(q)); flags.any()) {
        return static_cast<size_t>(q - p) + flags.first();
      }
    }
  }
  const auto looked_at = static_cast<size_t>(q - p);
  if (looked_at == limit) return limit;
  return looked_at + short_run_length<encoding>(q, limit - looked_at, end);
}

template <TextEncoding encoding>
size_t run_length(std::span<const uint8_t> bytes, size_t from, size_t limit) {
  return run_length<encoding>(bytes.data() + from, limit, bytes.data() + bytes.size());
}

}  // namespace zelmor::one_cell

// The checksums against the digits xxhsum prints for the same bytes (-H2 for
// XXH3-128, -H3 for XXH3-64): the form a user compares with.
#include "platform/files/checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// Gives values 0 to 250 that repeat only after 251 bytes, a prime, so the pattern does not line up
// with power-of-two block sizes.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 31 % 251);
  return bytes;
}

// Takes the characters without a terminating zero: "hello\n" is six bytes.
std::vector<uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Checksum, SpellsWhatXxhsumPrints) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* h2;
  } rows[] = {
      {"nothing", {}, "99aa06d3014798d86001c324468d497f"},
      {"a line", bytes_of("hello\n"), "6bba86c7e069f56d5a10b435f1c8e49c"},
      {"100000 bytes", pattern(100000), "28684b2ad44cd4a402df1e985a776b74"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(checksum_hex(checksum128(row.bytes)), row.h2);
    EXPECT_EQ(checksum_from_hex(row.h2), checksum128(row.bytes));
    // The canonical bytes must lead back to the same value, as the hex digits do in the check
    // above.
    EXPECT_EQ(from_canonical(canonical_bytes(checksum128(row.bytes))), checksum128(row.bytes));
  }
  EXPECT_EQ(checksum64(bytes_of("hello\n")), 0x99fc819aaba2462aull);
  EXPECT_EQ(checksum64({}), 0x2d06800538d394c2ull);
}

TEST(Checksum, InPiecesIsTheSameAsAtOnce) {
  const std::vector<uint8_t> bytes = pattern(100000);
  // From single bytes to everything in one call; 7 never matches an even block size, and 60000
  // leaves a shorter second piece of 40000.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{60000}, bytes.size()}) {
    ChecksumStream stream;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      // The last piece is cut to what remains: with pieces of 7 it holds 5 bytes.
      stream.add(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_EQ(stream.result(), checksum128(bytes)) << piece;
  }
}

// In turn: no digits, 31, 33, upper case, and a letter beyond f. The reader accepts exactly 32
// lower-case hex digits.
TEST(Checksum, DigitsThatSpellNoChecksumAreRefused) {
  for (const char* digits :
       {"", "6bba86c7e069f56d5a10b435f1c8e49", "6bba86c7e069f56d5a10b435f1c8e49c0",
        "6BBA86C7E069F56D5A10B435F1C8E49C", "6bba86c7e069f56d5a10b435f1c8e49g"}) {
    EXPECT_FALSE(checksum_from_hex(digits)) << digits;
  }
}

}  // namespace
}  // namespace zelmor

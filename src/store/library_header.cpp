// Bytes are read only within the 64 given, and a header is valid only when
// its checksum and every field hold: a text of an earlier library that
// begins like a header is no header.
#include "store/library_header.h"

#include <algorithm>
#include <cstring>

#include "platform/files/checksum.h"
#include "store/le_bytes.h"

namespace zelmor {
namespace {

// Exactly eight characters with no terminating zero, so sizeof is 8, the length the copy and the
// comparison rely on.
constexpr char kHeaderMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'H', 'D'};
constexpr size_t kHeaderVersionAt = 8;
constexpr size_t kHeaderSizeAt = 12;
constexpr size_t kHeaderLibrarySizeAt = 16;
constexpr size_t kHeaderExtensionAtAt = 24;
constexpr size_t kHeaderExtensionLengthAt = 32;
constexpr size_t kHeaderRecordHashAt = 40;
// Also the number of bytes the checksum covers, 0 to 55. Bytes 48 to 55 have no constant: they
// keep the zeros of the initial array but are still part of the checksum.
constexpr size_t kHeaderChecksumAt = 56;

}  // namespace

uint64_t record_hash64(const RecordBytes& record) {
  return checksum64(record);
}

// Positions are stored less the image size. With an image of 100000 bytes, an extension right
// behind the header lies at 100000 + 5900 + 64 = 105964 and is stored as 5964.
HeaderBytes encode_header(const LibraryHeader& header, int64_t image_size) {
  HeaderBytes bytes{};
  std::memcpy(bytes.data(), kHeaderMagic, sizeof kHeaderMagic);
  le::put32(&bytes[kHeaderVersionAt], kHeaderVersion);
  le::put32(&bytes[kHeaderSizeAt], kHeaderSize);
  le::put64(&bytes[kHeaderLibrarySizeAt], static_cast<uint64_t>(header.library_size - image_size));
  le::put64(&bytes[kHeaderExtensionAtAt], static_cast<uint64_t>(header.extension_at - image_size));
  le::put64(&bytes[kHeaderExtensionLengthAt], static_cast<uint64_t>(header.extension_length));
  le::put64(&bytes[kHeaderRecordHashAt], header.record_hash);
  // Must come last, since it sums the fields put in place above.
  le::put64(&bytes[kHeaderChecksumAt], checksum64(std::span(bytes).first(kHeaderChecksumAt)));
  return bytes;
}

DecodedHeader decode_header(std::span<const uint8_t> bytes, int64_t image_size) {
  DecodedHeader decoded;
  // Fewer than eight bytes count as no header; the size test also keeps the comparison from
  // reading past the span.
  if (bytes.size() < sizeof kHeaderMagic ||
      !std::equal(kHeaderMagic, kHeaderMagic + 8, bytes.begin())) {
    return decoded;
  }
  // The magic is there, so every early return from here on reports damage unless it sets another
  // status first.
  decoded.status = HeaderStatus::kDamaged;
  if (bytes.size() < kHeaderSize) return decoded;
  const uint8_t* b = bytes.data();
  // Checked before the version is looked at, so a later format is recognised only if it keeps this
  // checksum over the same 56 bytes.
  if (le::get64(b + kHeaderChecksumAt) != checksum64(bytes.first(kHeaderChecksumAt)))
    return decoded;
  decoded.version = le::get32(b + kHeaderVersionAt);
  if (decoded.version > kHeaderVersion) {
    decoded.status = HeaderStatus::kNewer;
    return decoded;
  }
  LibraryHeader& h = decoded.header;
  // The sum is taken unsigned, where wrapping is defined; the range tests below judge the result.
  const auto behind_image = [image_size](uint64_t value) {
    // A value no library can have stays one: it wraps to nothing sane.
    return static_cast<int64_t>(value + static_cast<uint64_t>(image_size));
  };
  h.library_size = behind_image(le::get64(b + kHeaderLibrarySizeAt));
  h.extension_at = behind_image(le::get64(b + kHeaderExtensionAtAt));
  h.extension_length = static_cast<int64_t>(le::get64(b + kHeaderExtensionLengthAt));
  h.record_hash = le::get64(b + kHeaderRecordHashAt);
  // The version is compared again because only greater ones have left above; a 0 fails here. The
  // length is compared with a difference, not a sum that could overflow: with the extension at
  // 105964 and 32080 bytes long, library_size must be at least 138044.
  const bool fields_hold = le::get32(b + kHeaderVersionAt) == kHeaderVersion &&
                           le::get32(b + kHeaderSizeAt) == kHeaderSize &&
                           h.extension_at >= behind_header(image_size) &&
                           h.library_size >= h.extension_at && h.extension_length > 0 &&
                           h.extension_length <= h.library_size - h.extension_at;
  if (fields_hold) decoded.status = HeaderStatus::kValid;
  return decoded;
}

}  // namespace zelmor

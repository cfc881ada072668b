// The library's header: 64 bytes right behind the directory record (at image
// size + 5900), written ahead of every text by the first writing run of an
// empty library and by every rebuild, and rewritten in place by every change
// after. It holds what must survive a cut of the file's end: the size the
// file should have, where the extension lies, and a hash of the record it was
// written with. Earlier versions see its bytes as free space (no entry covers
// them). Sizes and positions count from the record's first byte, so the
// bytes behind the program image do not depend on the image's size (another
// build's, another machine's).
//
//   offset  size  field
//        0     8  magic "ZELMORHD"
//        8     4  format version, uint32 (1)
//       12     4  header size, uint32 (64)
//       16     8  the size the file should have, less the image size, int64
//       24     8  the extension's position, counted from the record's start, int64
//       32     8  the extension's length, int64
//       40     8  XXH3-64 of the 5900 record bytes it was written with
//       48     8  0
//       56     8  XXH3-64 of bytes 0..55
//
// A header is in force only while the record on disk is the one it names:
// an earlier version that changed the record (its import appends and adds
// to every offset) leaves the header behind as free space.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "store/record.h"

namespace zelmor {

constexpr size_t kHeaderSize = 64;
constexpr uint32_t kHeaderVersion = 1;

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

// In memory, sizes and positions count from the file's start.
struct LibraryHeader {
  int64_t library_size = 0;  // the size the file should have
  int64_t extension_at = 0;  // the extension's position in the file
  int64_t extension_length = 0;
  uint64_t record_hash = 0;
  bool operator==(const LibraryHeader&) const = default;
};

enum class HeaderStatus : uint8_t {
  kAbsent,   // no header's magic: a library of an earlier version
  kDamaged,  // the magic, but its checksum or its fields do not hold
  kNewer,    // a later format than this version knows: read as an earlier version would
  kValid,
};

struct DecodedHeader {
  HeaderStatus status = HeaderStatus::kAbsent;
  LibraryHeader header;  // when kValid
  uint32_t version = 0;  // the format version, when kValid or kNewer
};

// XXH3-64 of a record's bytes, as the header and the extension name it.
uint64_t record_hash64(const RecordBytes& record);

HeaderBytes encode_header(const LibraryHeader& header, int64_t image_size);
// `bytes`: what lies at the header's place (fewer than 64 in a file that
// ends there). `image_size`: the record's position, for the fields' sanity:
// the extension lies behind the header, and inside the size it records.
DecodedHeader decode_header(std::span<const uint8_t> bytes, int64_t image_size);

// Where the header lies, and the first byte behind it.
constexpr int64_t header_position(int64_t image_size) {
  return image_size + static_cast<int64_t>(kRecordSize);
}
constexpr int64_t behind_header(int64_t image_size) {
  return header_position(image_size) + static_cast<int64_t>(kHeaderSize);
}

}  // namespace zelmor

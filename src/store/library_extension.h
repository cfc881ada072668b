// The library's extension: what the 5900-byte record has no room for. For
// the library, the format version, the size the container should have and
// a hash of the record it was written with; for each entry, in a slot of
// fixed size, its real name, the checksum of its stored bytes and its
// reading state. The slots are rewritten in place (a reading state never
// makes the file larger); the extension has a slot for every entry a record
// can hold, so it never grows.
//
// It lies in the bytes behind the record that no entry covers, so earlier
// versions see it as free space: in a library with a header right behind
// the header, where the header says; in a library an earlier version made,
// appended behind the texts, where its trailer finds it from the end.
//
// Layout, 32080 bytes, integers little-endian:
//
//   offset  size  field
//        0     8  magic "ZELMOREX"
//        8     4  format version, uint32 (1)
//       12     4  slot count, uint32 (100)
//       16     4  slot size, uint32 (320)
//       20     4  0
//       24     8  the size the container should have, less the image size, int64
//       32     8  XXH3-64 of the 5900 record bytes it was written with
//       40     8  the extension's length, int64 (32080)
//       48     8  0
//       56     8  XXH3-64 of bytes 0..55
//       64 32000  100 slots of 320 bytes, slot k for entry k
//    32064     8  magic "ZELMORXE"
//    32072     8  the extension's length, int64 (32080)
//
// A slot:
//
//   offset  size  field
//        0     1  flags: 1 = in use, 2 = checksum known
//        1     1  encoding chosen with F3: 0 none, 1 UTF-8, 2 code page 437, 3 Latin-1
//        2     1  real name length, 0..255 (0: unknown)
//        3     1  0
//        4    13  the entry's name as the record holds it (length byte, 12 characters)
//       17     3  0
//       20     4  the entry's size, int32
//       24     4  the entry's DOS time, int32
//       28     4  0
//       32     8  reading offset: where the reader last left the text, int64
//       40    16  XXH3-128 of the stored bytes, canonical (as xxhsum -H2 prints it)
//       56   255  real name bytes, zero behind its length
//      311     1  0
//      312     8  XXH3-64 of bytes 0..311
//
// A slot not in use is 312 zero bytes and their checksum. The name, size and
// time find a slot's entry again after an earlier version changed the
// record (the n-th entry with those three takes the n-th slot with them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/checksum.h"
#include "store/entry_list.h"
#include "store/record.h"

namespace zelmor {

constexpr uint32_t kExtensionVersion = 1;
constexpr size_t kExtensionHeadSize = 64;
constexpr size_t kSlotSize = 320;
constexpr size_t kExtensionTrailerSize = 16;
constexpr size_t kExtensionSize =
    kExtensionHeadSize + kMaxFiles * kSlotSize + kExtensionTrailerSize;

// One slot's facts.
struct ExtensionSlot {
  ShortString<kNameLength> name;
  int32_t size = 0;
  int32_t time = 0;
  std::string real_name;
  std::optional<Checksum128> checksum;
  ReadingState reading;
  bool operator==(const ExtensionSlot&) const = default;
};

struct LibraryExtension {
  int64_t container_size = 0;  // in memory counted from the file's start
  uint64_t record_hash = 0;
  std::vector<ExtensionSlot> slots;  // the slots in use, in slot order
  int damaged_slots = 0;             // slots whose checksum fails: their facts are lost
  bool operator==(const LibraryExtension&) const = default;
};

enum class ExtensionStatus : uint8_t {
  kAbsent,   // none found
  kDamaged,  // found where the header says, but its bytes do not hold (cut, changed)
  kNewer,    // a later format than this version knows
  kValid,
};

struct DecodedExtension {
  ExtensionStatus status = ExtensionStatus::kAbsent;
  LibraryExtension extension;  // when kValid
  uint32_t version = 0;        // the format version, when kValid or kNewer
};

// The extension of the entries in use of `entries`, for a container of
// `container_size` bytes (its image `image_size` bytes) whose record hashes
// to `record_hash`.
std::vector<uint8_t> encode_extension(const EntryList& entries, int64_t container_size,
                                      uint64_t record_hash, int64_t image_size);
// `bytes`: what lies where an extension should be (a cut file gives fewer).
DecodedExtension decode_extension(std::span<const uint8_t> bytes, int64_t image_size);
// The length a trailer names, when `trailer` (the 16 bytes before a place in
// the file) is one: an extension may end there.
std::optional<int64_t> extension_length_before(std::span<const uint8_t> trailer);

// Gives every entry of `entries` the facts of its slot, found by name, size,
// time and occurrence; an entry without a slot keeps none.
void apply_extension(const LibraryExtension& extension, EntryList& entries);

}  // namespace zelmor

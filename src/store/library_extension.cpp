// Every field is read only within its slot, and a slot is believed only when
// its own checksum holds, so one damaged slot loses one entry's facts and no
// more.
#include "store/library_extension.h"

#include <algorithm>
#include <cstring>

#include "store/le_bytes.h"

namespace zelmor {
namespace {

// Turns the facts of an entry list into a fixed-size block of bytes and back: a head, one slot per
// possible entry, and a trailer that repeats the length so the block can be measured from its end.
// encode_extension fills and seals the slots in entry order. decode_extension checks head and
// trailer before it looks at slots, then collects those in use. apply_extension copies the
// collected facts onto entries whose name, size and time match. The container size and record hash
// are handed back uncompared, so a caller has to judge whether they fit.
constexpr char kExtensionMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'E', 'X'};
constexpr char kExtensionTrailerMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'X', 'E'};
constexpr size_t kExtensionVersionAt = 8;
constexpr size_t kExtensionSlotCountAt = 12;
constexpr size_t kExtensionSlotSizeAt = 16;
constexpr size_t kExtensionContainerSizeAt = 24;
constexpr size_t kExtensionRecordHashAt = 32;
constexpr size_t kExtensionLengthAt = 40;
constexpr size_t kExtensionHeadChecksumAt = 56;
constexpr size_t kExtensionTrailerAt = kExtensionHeadSize + kMaxFiles * kSlotSize;

// Within a slot.
constexpr uint8_t kSlotInUse = 1;
constexpr uint8_t kSlotChecksumKnown = 2;
constexpr size_t kSlotFlagsAt = 0;
constexpr size_t kSlotEncodingAt = 1;
constexpr size_t kSlotRealNameLengthAt = 2;
constexpr size_t kSlotNameAt = 4;
constexpr size_t kSlotSizeFieldAt = 20;
constexpr size_t kSlotTimeAt = 24;
constexpr size_t kSlotReadingOffsetAt = 32;
constexpr size_t kSlotSumAt = 40;
constexpr size_t kSlotRealNameAt = 56;
constexpr size_t kSlotChecksumAt = 312;
// Fixes the longest real name at 255 bytes (56 + 255 + 1 = 312), so its length fits the single
// length byte and one zero byte always follows it.
static_assert(kSlotRealNameAt + kRealNameLength + 1 == kSlotChecksumAt);
static_assert(kSlotChecksumAt + 8 == kSlotSize);
static_assert(kExtensionSize == 32080);

// Expects a zeroed slot: the sum field is left untouched when the entry has no checksum, and so is
// the rest of the name field behind a short name. Longer real names are cut to kRealNameLength.
void encode_slot(const Entry& entry, uint8_t* slot) {
  slot[kSlotFlagsAt] = kSlotInUse | (entry.checksum ? kSlotChecksumKnown : 0);
  slot[kSlotEncodingAt] = static_cast<uint8_t>(entry.reading.encoding);
  const size_t name_length = std::min(entry.real_name.size(), kRealNameLength);
  slot[kSlotRealNameLengthAt] = static_cast<uint8_t>(name_length);
  slot[kSlotNameAt] = entry.name.length_byte;
  std::copy(entry.name.chars.begin(), entry.name.chars.end(), slot + kSlotNameAt + 1);
  le::put32(slot + kSlotSizeFieldAt, static_cast<uint32_t>(entry.size));
  le::put32(slot + kSlotTimeAt, static_cast<uint32_t>(entry.time));
  le::put64(slot + kSlotReadingOffsetAt, static_cast<uint64_t>(entry.reading.offset));
  if (entry.checksum) {
    const CanonicalChecksum canonical = canonical_bytes(*entry.checksum);
    std::copy(canonical.begin(), canonical.end(), slot + kSlotSumAt);
  }
  std::memcpy(slot + kSlotRealNameAt, entry.real_name.data(), name_length);
}

// Has to be the last write to a slot, since the checksum covers the 312 bytes in front of it.
void seal_slot(uint8_t* slot) {
  le::put64(slot + kSlotChecksumAt, checksum64({slot, kSlotChecksumAt}));
}

// A value beyond the last known encoding becomes kNone, so no out-of-range enumerator leaves the
// decoder.
ChosenEncoding encoding_from(uint8_t value) {
  return value <= static_cast<uint8_t>(ChosenEncoding::kLatin1) ? static_cast<ChosenEncoding>(value)
                                                                : ChosenEncoding::kNone;
}

ExtensionSlot decode_slot(const uint8_t* slot) {
  ExtensionSlot facts;
  facts.name.length_byte = slot[kSlotNameAt];
  std::copy_n(slot + kSlotNameAt + 1, kNameLength, facts.name.chars.begin());
  facts.size = static_cast<int32_t>(le::get32(slot + kSlotSizeFieldAt));
  facts.time = static_cast<int32_t>(le::get32(slot + kSlotTimeAt));
  // Any length byte stays inside the slot: 56 + 255 = 311, just short of the slot's checksum at
  // 312.
  facts.real_name.assign(reinterpret_cast<const char*>(slot + kSlotRealNameAt),
                         slot[kSlotRealNameLengthAt]);
  if (slot[kSlotFlagsAt] & kSlotChecksumKnown) {
    CanonicalChecksum canonical{};
    std::copy_n(slot + kSlotSumAt, canonical.size(), canonical.begin());
    facts.checksum = from_canonical(canonical);
  }
  facts.reading.offset = static_cast<int64_t>(le::get64(slot + kSlotReadingOffsetAt));
  facts.reading.encoding = encoding_from(slot[kSlotEncodingAt]);
  return facts;
}

bool slot_names_entry(const ExtensionSlot& slot, const Entry& entry) {
  return slot.name.str() == entry.name.str() && slot.size == entry.size && slot.time == entry.time;
}

}  // namespace

std::vector<uint8_t> encode_extension(const EntryList& entries, int64_t container_size,
                                      uint64_t record_hash, int64_t image_size) {
  std::vector<uint8_t> bytes(kExtensionSize, 0);
  uint8_t* b = bytes.data();
  std::memcpy(b, kExtensionMagic, sizeof kExtensionMagic);
  le::put32(b + kExtensionVersionAt, kExtensionVersion);
  le::put32(b + kExtensionSlotCountAt, kMaxFiles);
  le::put32(b + kExtensionSlotSizeAt, kSlotSize);
  // Stored relative to the image size, so the decoder adds back whatever image size it is given.
  // With a container of 1000 and an image of 200, 800 is stored; read with an image of 250 it
  // gives 1050.
  le::put64(b + kExtensionContainerSizeAt, static_cast<uint64_t>(container_size - image_size));
  le::put64(b + kExtensionRecordHashAt, record_hash);
  le::put64(b + kExtensionLengthAt, kExtensionSize);
  // Follows the head fields because it covers the 56 bytes before it.
  le::put64(b + kExtensionHeadChecksumAt, checksum64({b, kExtensionHeadChecksumAt}));
  for (int k = 1; k <= kMaxFiles; ++k) {
    uint8_t* slot = b + kExtensionHeadSize + kSlotSize * static_cast<size_t>(k - 1);
    if (k <= entries.count()) encode_slot(entries[k], slot);
    // Unused slots are sealed too; otherwise the decoder would count them as damaged instead of
    // empty.
    seal_slot(slot);
  }
  std::memcpy(b + kExtensionTrailerAt, kExtensionTrailerMagic, sizeof kExtensionTrailerMagic);
  le::put64(b + kExtensionTrailerAt + 8, kExtensionSize);
  return bytes;
}

DecodedExtension decode_extension(std::span<const uint8_t> bytes, int64_t image_size) {
  DecodedExtension decoded;
  // Every early return below reports damage unless it sets another status first.
  decoded.status = ExtensionStatus::kDamaged;
  if (bytes.size() < kExtensionHeadSize) return decoded;
  const uint8_t* b = bytes.data();
  if (!std::equal(kExtensionMagic, kExtensionMagic + 8, b) ||
      le::get64(b + kExtensionHeadChecksumAt) !=
          checksum64(bytes.first(kExtensionHeadChecksumAt))) {
    return decoded;
  }
  decoded.version = le::get32(b + kExtensionVersionAt);
  // Tested after the head checksum, so the version can be believed, and before the size and slot
  // checks, which a newer layout need not meet.
  if (decoded.version > kExtensionVersion) {
    decoded.status = ExtensionStatus::kNewer;
    return decoded;
  }
  // The size comparison comes first, so the trailer is taken only from a block of full length.
  if (bytes.size() != kExtensionSize || le::get32(b + kExtensionVersionAt) != kExtensionVersion ||
      le::get32(b + kExtensionSlotCountAt) != kMaxFiles ||
      le::get32(b + kExtensionSlotSizeAt) != kSlotSize ||
      le::get64(b + kExtensionLengthAt) != kExtensionSize ||
      extension_length_before(bytes.last(kExtensionTrailerSize)) != int64_t{kExtensionSize}) {
    return decoded;
  }
  LibraryExtension& ext = decoded.extension;
  ext.container_size = static_cast<int64_t>(le::get64(b + kExtensionContainerSizeAt) +
                                            static_cast<uint64_t>(image_size));
  ext.record_hash = le::get64(b + kExtensionRecordHashAt);
  for (size_t i = 0; i < kMaxFiles; ++i) {
    const uint8_t* slot = b + kExtensionHeadSize + kSlotSize * i;
    if (le::get64(slot + kSlotChecksumAt) != checksum64({slot, kSlotChecksumAt})) {
      // A damaged slot is counted and skipped; the extension as a whole still ends up valid.
      ++ext.damaged_slots;
    } else if (slot[kSlotFlagsAt] & kSlotInUse) {
      ext.slots.push_back(decode_slot(slot));
    }
  }
  decoded.status = ExtensionStatus::kValid;
  return decoded;
}

std::optional<int64_t> extension_length_before(std::span<const uint8_t> trailer) {
  if (trailer.size() != kExtensionTrailerSize ||
      !std::equal(kExtensionTrailerMagic, kExtensionTrailerMagic + 8, trailer.begin())) {
    return std::nullopt;
  }
  // The length is returned as stored, without a range check; decode_extension compares it with
  // kExtensionSize.
  return static_cast<int64_t>(le::get64(trailer.data() + 8));
}

void apply_extension(const LibraryExtension& extension, EntryList& entries) {
  for (int k = 1; k <= entries.count(); ++k) {
    // Counts earlier entries with the same name, size and time, so that twins take their facts
    // from successive matching slots.
    int occurrence = 0;
    for (int x = 1; x < k; ++x) {
      if (entries[x].name.str() == entries[k].name.str() && entries[x].size == entries[k].size &&
          entries[x].time == entries[k].time) {
        ++occurrence;
      }
    }
    for (const ExtensionSlot& slot : extension.slots) {
      // The count drops only at matching slots, because the first test short-circuits. For a
      // second twin it starts at 1: the first match is passed over, the second finds 0 and is
      // applied. An entry without a match keeps what it had.
      if (!slot_names_entry(slot, entries[k]) || occurrence-- != 0) continue;
      entries.set_real_name(k, slot.real_name);
      entries.set_checksum(k, slot.checksum);
      entries.set_reading_state(k, slot.reading);
      break;
    }
  }
}

}  // namespace zelmor

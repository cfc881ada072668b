// The header's and the extension's codecs, byte by byte against the tables
// of docs/FORMAT.md, and what each kind of damaged or foreign bytes decodes
// to. The layouts are read here on their own (offsets as numbers), so a
// change to the codec that moves a field fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/checksum.h"
#include "store/entry_list.h"
#include "store/library_extension.h"
#include "store/library_header.h"

namespace zelmor {
namespace library_format_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Stands in front of the record in these tests. Stored positions and sizes have it subtracted, so
// a nonzero value makes a codec that forgets to subtract it, or to add it back, fail.
constexpr int64_t kImage = 4000;

// Builds the value byte by byte, lowest byte first, so the result is the same whatever the host's
// byte order. The caller must leave eight bytes from `at`; nothing here checks it.
uint64_t get64(const Bytes& b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
  return v;
}
uint32_t get32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}
// Overwrites eight bytes in place and does not grow `b`, so the field must already lie inside it.
void put64(Bytes& b, size_t at, uint64_t v) {
  for (size_t i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The checksum at `at` made to match bytes 0..at-1 again, as a forger would.
void reseal(Bytes& b, size_t at) {
  // Bytes from `at` on stay out of the sum, so the field never covers itself. With the sum right
  // again, a changed field reaches the check meant for it instead of failing as a bad checksum.
  put64(b, at, checksum64(std::span(b).first(at)));
}

// The extension starts 5900 + 64 bytes behind the image, right where the 64-byte header ends. Its
// length is 64 for the head, 100 slots of 320 and 16 for the trailer: 32080.
const LibraryHeader kHeader{123456789, kImage + 5900 + 64, 32080, 0x1122334455667788ull};

TEST(LibraryHeader, LaysOutItsFieldsAsDocumented) {
  const HeaderBytes encoded = encode_header(kHeader, kImage);
  const Bytes b(encoded.begin(), encoded.end());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ZELMORHD");
  EXPECT_EQ(get32(b, 8), 1u);
  EXPECT_EQ(get32(b, 12), 64u);
  // Counted from the record's start: the image's size is no part of them.
  EXPECT_EQ(get64(b, 16), static_cast<uint64_t>(123456789 - kImage));
  EXPECT_EQ(get64(b, 24), 5964u);
  EXPECT_EQ(get64(b, 32), 32080u);
  EXPECT_EQ(get64(b, 40), 0x1122334455667788ull);
  EXPECT_EQ(get64(b, 48), 0u);
  // The checksum is the last field, covering the 56 bytes before it and filling the header to 64.
  EXPECT_EQ(get64(b, 56), checksum64(std::span(b).first(56)));
  const DecodedHeader decoded = decode_header(b, kImage);
  EXPECT_EQ(decoded.status, HeaderStatus::kValid);
  EXPECT_EQ(decoded.header, kHeader);
}

// Bytes without the header's opening letters, or no bytes at all, count as absent; bytes that
// begin with them but fail a check count as damaged. Rows that reseal test a field's own check,
// the others the length or the checksum.
TEST(LibraryHeader, EachKindOfForeignOrDamagedBytesDecodesToItsStatus) {
  const HeaderBytes good = encode_header(kHeader, kImage);
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    HeaderStatus status;
  } rows[] = {
      {"as written", [](Bytes&) {}, HeaderStatus::kValid},
      {"a text of an earlier library", [](Bytes& b) { b.assign(64, 'x'); }, HeaderStatus::kAbsent},
      {"a file that ends behind the record", [](Bytes& b) { b.clear(); }, HeaderStatus::kAbsent},
      {"cut inside", [](Bytes& b) { b.resize(40); }, HeaderStatus::kDamaged},
      {"a changed byte", [](Bytes& b) { b[20] ^= 1; }, HeaderStatus::kDamaged},
      {"a changed checksum", [](Bytes& b) { b[60] ^= 1; }, HeaderStatus::kDamaged},
      {"a later version",
       [](Bytes& b) {
         b[8] = 2;
         reseal(b, 56);
       },
       HeaderStatus::kNewer},
      {"another header size",
       [](Bytes& b) {
         b[12] = 65;
         reseal(b, 56);
       },
       HeaderStatus::kDamaged},
      {"an extension inside the header",
       [](Bytes& b) {
         // The header takes bytes 5900 to 5963 behind the image, so 5910 falls ten bytes into it;
         // 5964 is the first start that does not overlap.
         put64(b, 24, 5900 + 10);
         reseal(b, 56);
       },
       HeaderStatus::kDamaged},
      {"an extension past the size it records",
       [](Bytes& b) {
         // One byte short: an extension at 5964 of 32080 bytes ends at 38044, while the recorded
         // size is 38043.
         put64(b, 16, 5964 + 32079);
         reseal(b, 56);
       },
       HeaderStatus::kDamaged},
      {"a negative size",
       [](Bytes& b) {
         // Adding the image size back gives INT64_MIN + 4000, which does not overflow and is still
         // negative.
         put64(b, 16, static_cast<uint64_t>(INT64_MIN));
         reseal(b, 56);
       },
       HeaderStatus::kDamaged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh copy for each row, so one row's change cannot leak into the next.
    Bytes b(good.begin(), good.end());
    row.change(b);
    EXPECT_EQ(decode_header(b, kImage).status, row.status);
  }
}

// Three entries: a real name of 255 bytes in another script, a text whose
// checksum is unknown, and one with a reading state; the rest of the slots
// unused.
EntryList three_entries() {
  file_record_type record = blank_record();
  for (int k = 1; k <= 3; ++k) {
    record[k].name.assign("T" + std::to_string(k) + ".TXT       ");
    record[k].size = 1000 * k;
    record[k].offset = 7000 - 1000 * k;
    record[k].time = 0x5A5A0000 + k;
  }
  EntryList entries(record);
  std::string long_name;
  while (long_name.size() + 2 <= kRealNameLength) long_name += "Я";
  // The letter above takes two bytes in UTF-8, so the loop stops at 254, where another would make
  // 256. This single byte brings the name to exactly 255, the longest allowed.
  long_name += "x";
  entries.set_real_name(1, long_name);
  // Each byte differs, so a swapped half or a reversed byte order shows in the layout test. Entry
  // 2 gets no checksum, which gives that test its unknown case.
  entries.set_checksum(1, Checksum128{0x0102030405060708ull, 0x1112131415161718ull});
  entries.set_real_name(2, "Отчёт за 2024 год.txt");
  entries.set_real_name(3, "readme.txt");
  entries.set_checksum(3, Checksum128{1, 2});
  entries.set_reading_state(3, {123456, ChosenEncoding::kLatin1});
  return entries;
}

TEST(LibraryExtension, LaysOutItsFieldsAndSlotsAsDocumented) {
  const EntryList entries = three_entries();
  const Bytes b = encode_extension(entries, 987654321, 0xAABBCCDDEEFF0011ull, kImage);
  ASSERT_EQ(b.size(), 32080u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ZELMOREX");
  EXPECT_EQ(get32(b, 8), 1u);
  EXPECT_EQ(get32(b, 12), 100u);
  EXPECT_EQ(get32(b, 16), 320u);
  EXPECT_EQ(get64(b, 24), static_cast<uint64_t>(987654321 - kImage));
  EXPECT_EQ(get64(b, 32), 0xAABBCCDDEEFF0011ull);
  EXPECT_EQ(get64(b, 40), 32080u);
  EXPECT_EQ(get64(b, 56), checksum64(std::span(b).first(56)));
  // The trailer starts behind the last slot, at 64 + 100 * 320 = 32064. It repeats the length, so
  // the extension's start can be found from its end.
  EXPECT_EQ(std::string(b.begin() + 32064, b.begin() + 32072), "ZELMORXE");
  EXPECT_EQ(get64(b, 32072), 32080u);

  const size_t first = 64;
  // Bit 1 marks the slot as in use and bit 2 the checksum as known, hence 3 here and 1 for the
  // second entry.
  EXPECT_EQ(b[first + 0], 3) << "in use, checksum known";
  EXPECT_EQ(b[first + 1], 0) << "no encoding chosen";
  EXPECT_EQ(b[first + 2], 255);
  EXPECT_EQ(b[first + 4], 12);
  EXPECT_EQ(std::string(b.begin() + first + 5, b.begin() + first + 17), "T1.TXT      ");
  EXPECT_EQ(get32(b, first + 20), 1000u);
  EXPECT_EQ(get32(b, first + 24), 0x5A5A0001u);
  EXPECT_EQ(get64(b, first + 32), 0u);
  // Canonical: the high half first, big-endian, as xxhsum prints the digits.
  EXPECT_EQ(b[first + 40], 0x01);
  EXPECT_EQ(b[first + 47], 0x08);
  EXPECT_EQ(b[first + 48], 0x11);
  EXPECT_EQ(b[first + 55], 0x18);
  EXPECT_EQ(std::string(b.begin() + first + 56, b.begin() + first + 56 + 255),
            entries[1].real_name);
  // Each slot closes with a checksum of its own first 312 bytes, which is why damage to one slot
  // leaves the others readable.
  EXPECT_EQ(get64(b, first + 312), checksum64(std::span(b).subspan(first, 312)));

  const size_t second = first + 320;
  EXPECT_EQ(b[second + 0], 1) << "in use, checksum unknown";
  // An unknown checksum is stored as zeros; the flag byte tells it from a known one.
  for (size_t i = 40; i < 56; ++i) EXPECT_EQ(b[second + i], 0) << i;
  const size_t third = second + 320;
  EXPECT_EQ(b[third + 1], 3) << "Latin-1";
  EXPECT_EQ(get64(b, third + 32), 123456u);

  const size_t unused = first + 3 * 320;
  for (size_t i = 0; i < 312; ++i) EXPECT_EQ(b[unused + i], 0) << i;
  // Even an unused slot carries the checksum of its zeros.
  EXPECT_EQ(get64(b, unused + 312), checksum64(std::span(b).subspan(unused, 312)));
}

TEST(LibraryExtension, DecodesToWhatWasWrittenAndGivesItBackToTheEntries) {
  const EntryList entries = three_entries();
  const DecodedExtension decoded =
      decode_extension(encode_extension(entries, 5, 6, kImage), kImage);
  ASSERT_EQ(decoded.status, ExtensionStatus::kValid);
  // 5 is less than the image size, so the stored difference is -3995, wrapped into an unsigned
  // field, and must still come back as 5.
  EXPECT_EQ(decoded.extension.container_size, 5);
  EXPECT_EQ(decoded.extension.record_hash, 6u);
  EXPECT_EQ(decoded.extension.damaged_slots, 0);
  ASSERT_EQ(decoded.extension.slots.size(), 3u);
  EntryList bare(entries.record());
  for (int k = 1; k <= 3; ++k) {
    // Cleared first, so that the equality below can come only from what the slots give back.
    bare.set_real_name(k, "");
    bare.set_checksum(k, std::nullopt);
    bare.set_reading_state(k, {});
  }
  apply_extension(decoded.extension, bare);
  EXPECT_EQ(bare, entries);
}

// After an earlier version changed the record, slots find their entries by
// name, size and time: twins in the order they stand, a new entry none.
TEST(LibraryExtension, SlotsFindTheirEntriesByNameSizeAndTime) {
  file_record_type record = blank_record();
  // The two A.TXT agree in name, size and time, so only their order can tell their slots apart.
  for (int k = 1; k <= 3; ++k) {
    record[k].name.assign(k == 3 ? "B.TXT" : "A.TXT");
    record[k].size = 10;
  }
  EntryList written(record);
  written.set_real_name(1, "first a");
  written.set_real_name(2, "second a");
  written.set_real_name(3, "b");
  const LibraryExtension extension =
      decode_extension(encode_extension(written, 0, 0, kImage), kImage).extension;

  EntryList changed(record);
  changed.remove(2);  // the second A.TXT is gone; the other A.TXT stays the first of its kind
  file_record_type more = changed.record();
  more[3].name.assign("C.TXT");
  more[3].size = 1;
  changed = EntryList(more);
  // Descending by name gives C, B, A, so no entry stands where its slot does and matching by
  // position would fail. The slot of "second a" is left without an entry.
  changed.sort([](const Entry& a, const Entry& b) { return a.name.str() > b.name.str(); });
  apply_extension(extension, changed);
  EXPECT_EQ(changed[1].real_name, "") << "C.TXT, which no slot names";
  EXPECT_EQ(changed[2].real_name, "b");
  EXPECT_EQ(changed[3].real_name, "first a");
}

// Damage to the head, the trailer or the length loses every slot, while a bad slot checksum costs
// just that slot and the status stays valid.
TEST(LibraryExtension, EachKindOfDamageDecodesToItsStatus) {
  const Bytes good = encode_extension(three_entries(), 5, 6, kImage);
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    ExtensionStatus status;
    size_t slots;
  } rows[] = {
      {"as written", [](Bytes&) {}, ExtensionStatus::kValid, 3},
      {"cut", [](Bytes& b) { b.resize(20000); }, ExtensionStatus::kDamaged, 0},
      {"cut inside its head", [](Bytes& b) { b.resize(30); }, ExtensionStatus::kDamaged, 0},
      {"a byte added", [](Bytes& b) { b.push_back(0); }, ExtensionStatus::kDamaged, 0},
      {"a changed byte in its head", [](Bytes& b) { b[30] ^= 1; }, ExtensionStatus::kDamaged, 0},
      {"a changed byte in a slot: that slot alone is lost",
       [](Bytes& b) { b[64 + 320 + 100] ^= 1; }, ExtensionStatus::kValid, 2},
      {"a changed trailer", [](Bytes& b) { b[32070] ^= 1; }, ExtensionStatus::kDamaged, 0},
      {"a later version",
       [](Bytes& b) {
         b[8] = 2;
         reseal(b, 56);
       },
       ExtensionStatus::kNewer, 0},
      {"another slot size",
       [](Bytes& b) {
         // 320 is 0x140, stored as 0x40 0x01; changing the low byte to 0x41 makes 0x141.
         b[16] = 0x41;  // 321
         reseal(b, 56);
       },
       ExtensionStatus::kDamaged, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes b = good;
    row.change(b);
    const DecodedExtension decoded = decode_extension(b, kImage);
    EXPECT_EQ(decoded.status, row.status);
    EXPECT_EQ(decoded.extension.slots.size(), row.slots);
  }
  // The last 16 bytes are the trailer and yield the length. The first 16 begin with the head's
  // letters, ending in EX where the trailer's end in XE, so they yield nothing.
  EXPECT_EQ(extension_length_before(std::span(good).last(16)), 32080);
  EXPECT_FALSE(extension_length_before(std::span(good).first(16)));
}

}  // namespace
}  // namespace library_format_test
}  // namespace zelmor

// The directory record's byte layout, the blank record, counting entries,
// and damaged length bytes.
#include "store/record.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(RecordLayout, BlankRecordBytes) {
  const RecordBytes b = encode_record(blank_record());
  for (size_t i = 0; i < kRecordSize; ++i) {
    uint8_t expected = 0;
    // Text colours take one byte for each of the hundred entries, from 5100. Marked pages take two
    // from 5700, low byte first, so a page of 1 shows as 1 at even distances and 0 at odd ones.
    if (i >= 5100 && i < 5200) expected = 15;
    if (i >= 5700 && i < 5900 && (i - 5700) % 2 == 0) expected = 1;
    ASSERT_EQ(b[i], expected) << "byte " << i;
  }
}

// Each field is an array of its own over all entries, so entry k lies at the field's base plus (k
// - 1) times its width: sizes[3] is at 1300 + 2 * 4 = 1308, the time at 5300 + 2 * 4 = 5308.
TEST(RecordLayout, FieldsOfEntryKLandAtTheirOffsets) {
  file_record_type r = blank_record();
  r[3].name.assign("A.TXT       ");
  r[3].size = 0x01020304;
  r[3].offset = -2;
  r[3].description.assign("hello");
  r[3].view.text_colour = 14;
  r[3].view.background_colour = 1;
  // The value exceeds the largest int32_t, hence the cast; the stored time is negative and its
  // four bytes must still come out unchanged.
  r[3].time = static_cast<int32_t>(0x89ABCDEFu);
  r[3].view.marked_page = 0x1234;
  const RecordBytes b = encode_record(r);

  EXPECT_EQ(b[26], 12);  // names[3] at 13 * 2
  EXPECT_EQ(std::string(b.begin() + 27, b.begin() + 39), "A.TXT       ");
  EXPECT_EQ(b[1308], 0x04);  // sizes[3], little-endian
  EXPECT_EQ(b[1311], 0x01);
  EXPECT_EQ(b[1708], 0xFE);  // offsets[3] = -2
  EXPECT_EQ(b[1711], 0xFF);
  EXPECT_EQ(b[2160], 5);  // description[3] at 2100 + 30 * 2
  EXPECT_EQ(b[2161], 'h');
  EXPECT_EQ(b[5102], 14);
  EXPECT_EQ(b[5202], 1);
  EXPECT_EQ(b[5308], 0xEF);
  EXPECT_EQ(b[5311], 0x89);
  EXPECT_EQ(b[5704], 0x34);
  EXPECT_EQ(b[5705], 0x12);

  EXPECT_EQ(decode_record(b), r);
}

TEST(RecordLayout, DecodeThenEncodeKeepsEveryByte) {
  RecordBytes b{};
  // The pattern also puts impossible lengths into length bytes: byte 13, the length of names[2],
  // becomes 410 mod 256 = 154. Decoding must therefore keep raw lengths and the bytes behind a
  // string's end, or the round trip fails.
  for (size_t i = 0; i < kRecordSize; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
  EXPECT_EQ(encode_record(decode_record(b)), b);
}

TEST(RecordLayout, LengthByteBeyondItsFieldReadsAsTheFieldSize) {
  RecordBytes b = encode_record(blank_record());
  b[0] = 200;     // names[1]
  b[2100] = 255;  // description[1]
  const file_record_type r = decode_record(b);
  // The length is limited when the string is read, to 12 and 29 characters, while the stored byte
  // stays 200 or 255 so that rewriting a record doesn't alter it.
  EXPECT_EQ(r[1].name.str().size(), 12u);
  EXPECT_EQ(r[1].description.str().size(), 29u);
  EXPECT_EQ(encode_record(r), b);  // written back as it stood
}

TEST(RecordLayout, AssignKeepsTheFirstCharacters) {
  ShortString<12> s;
  s.assign("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(s.str(), "ABCDEFGHIJKL");
}

TEST(RecordLayout, ComparisonIsUnsignedAndPrefixIsSmaller) {
  ShortString<12> a, b;
  a.assign("AB");
  b.assign("AB.C");
  EXPECT_LT(compare(a, b), 0);
  // 0xE9 is 233 and z is 122. Compared as signed characters, 0xE9 would be negative and sort
  // first.
  a.assign("\xE9");
  b.assign("z");
  EXPECT_GT(compare(a, b), 0);
  a.assign("AB          ");
  b.assign("AB.TXT      ");
  EXPECT_LT(compare(a, b), 0);  // a space sorts below the full stop
}

TEST(RecordCount, FirstEmptyNameEndsTheEntries) {
  struct Case {
    std::vector<int> named;
    int16_t expected;
  };
  // A gap ends the count: with 1, 2 and 4 named the result is 2, and with slot 1 empty it is 0
  // whatever follows.
  const Case cases[] = {{{}, 0}, {{1, 2}, 2}, {{1, 2, 4}, 2}, {{2, 3}, 0}};
  for (const auto& c : cases) {
    file_record_type r = blank_record();
    for (int k : c.named) r[k].name.assign("X");
    EXPECT_EQ(count_files(r), c.expected);
  }
  // With every slot named there is no empty name to stop at, so the count has to end at the last
  // slot.
  file_record_type full = blank_record();
  for (int k = 1; k <= kMaxFiles; ++k) full[k].name.assign("F");
  EXPECT_EQ(count_files(full), 100);
}

}  // namespace
}  // namespace zelmor

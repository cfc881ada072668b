/*
 * Converts the library's directory between its fixed byte image and the entries held in memory.
 * Encoding and decoding both walk slots 1 to 100 and find each field at its array's start plus the
 * slot's stride, so the position constants are the single description of the layout that both
 * directions share. Two further functions judge a record: one counts the entries in use, the other
 * tests whether bytes can be a record at all.
 */
#include "store/record.h"

namespace zelmor {
namespace {

// Each field's element size on disk, its stride from one entry to the next:
// a string its length byte and its characters, a number as wide as the
// entry keeps it. Each field's array of kMaxFiles elements follows the one
// before with nothing between them.
constexpr size_t kNameStride = 1 + kNameLength;
// The numeric strides follow the in-memory field types, while put32, put16 and their readers move
// a fixed 4 or 2 bytes; widening a field in Entry or ViewState shifts the later arrays and stops
// the build at the assertions below.
constexpr size_t kSizeStride = sizeof(Entry::size);
constexpr size_t kOffsetStride = sizeof(Entry::offset);
constexpr size_t kDescriptionStride = 1 + kDescriptionLength;
constexpr size_t kTextColourStride = sizeof(ViewState::text_colour);
constexpr size_t kBackgroundStride = sizeof(ViewState::background_colour);
constexpr size_t kTimeStride = sizeof(Entry::time);
constexpr size_t kMarkStride = sizeof(ViewState::marked_page);

// Element k of an array lies at its start plus (k - 1) strides: the size of entry 3 is at 1300 + 2
// * 4 = 1308.
constexpr size_t kNamesAt = 0;
constexpr size_t kSizesAt = kNamesAt + kMaxFiles * kNameStride;
constexpr size_t kOffsetsAt = kSizesAt + kMaxFiles * kSizeStride;
constexpr size_t kDescriptionAt = kOffsetsAt + kMaxFiles * kOffsetStride;
constexpr size_t kTextColoursAt = kDescriptionAt + kMaxFiles * kDescriptionStride;
constexpr size_t kBackgroundsAt = kTextColoursAt + kMaxFiles * kTextColourStride;
constexpr size_t kTimesAt = kBackgroundsAt + kMaxFiles * kBackgroundStride;
constexpr size_t kMarksAt = kTimesAt + kMaxFiles * kTimeStride;

// The layout of docs/FORMAT.md, byte for byte.
static_assert(kSizesAt == 1300 && kOffsetsAt == 1700 && kDescriptionAt == 2100 &&
              kTextColoursAt == 5100 && kBackgroundsAt == 5200 && kTimesAt == 5300 &&
              kMarksAt == 5700);
static_assert(kMarksAt + kMaxFiles * kMarkStride == kRecordSize,
              "the eight arrays fill the record exactly");

// Shifting the unsigned copy keeps negative values well defined and the byte order independent of
// the host: 0x01020304 is stored as 04 03 02 01.
void put32(RecordBytes& b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
void put16(RecordBytes& b, size_t at, uint16_t u) {
  b[at] = static_cast<uint8_t>(u);
  b[at + 1] = static_cast<uint8_t>(u >> 8);
}
int32_t get32(const RecordBytes& b, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(u);
}
// Marks are unsigned: no library ever held a negative one, and pages up to
// 65535 fit.
uint16_t get16(const RecordBytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Copies all N characters whatever the length byte says, so the bytes behind a short string
// survive a decode and encode unchanged.
template <size_t N>
void put_string(RecordBytes& b, size_t at, const ShortString<N>& s) {
  b[at] = s.length_byte;
  for (size_t i = 0; i < N; ++i) b[at + 1 + i] = s.chars[i];
}
// The length byte is taken as found, even above N; the loop is bounded by N, so a damaged length
// cannot pull in the next field's bytes.
template <size_t N>
ShortString<N> get_string(const RecordBytes& b, size_t at) {
  ShortString<N> s;
  s.length_byte = b[at];
  for (size_t i = 0; i < N; ++i) s.chars[i] = b[at + 1 + i];
  return s;
}

}  // namespace

RecordBytes encode_record(const file_record_type& r) {
  RecordBytes b{};
  for (int k = 1; k <= kMaxFiles; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    put_string(b, kNamesAt + kNameStride * i, r[k].name);
    put32(b, kSizesAt + kSizeStride * i, r[k].size);
    put32(b, kOffsetsAt + kOffsetStride * i, r[k].offset);
    put_string(b, kDescriptionAt + kDescriptionStride * i, r[k].description);
    b[kTextColoursAt + kTextColourStride * i] = r[k].view.text_colour;
    b[kBackgroundsAt + kBackgroundStride * i] = r[k].view.background_colour;
    put32(b, kTimesAt + kTimeStride * i, r[k].time);
    put16(b, kMarksAt + kMarkStride * i, r[k].view.marked_page);
  }
  return b;
}

// Fields the record does not hold keep their defaults (no real name, no checksum, reading offset
// 0), so a caller that needs them must fill them in afterwards.
file_record_type decode_record(const RecordBytes& b) {
  file_record_type r;
  for (int k = 1; k <= kMaxFiles; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    r[k].name = get_string<kNameLength>(b, kNamesAt + kNameStride * i);
    r[k].size = get32(b, kSizesAt + kSizeStride * i);
    r[k].offset = get32(b, kOffsetsAt + kOffsetStride * i);
    r[k].description = get_string<kDescriptionLength>(b, kDescriptionAt + kDescriptionStride * i);
    r[k].view.text_colour = b[kTextColoursAt + kTextColourStride * i];
    r[k].view.background_colour = b[kBackgroundsAt + kBackgroundStride * i];
    r[k].time = get32(b, kTimesAt + kTimeStride * i);
    r[k].view.marked_page = get16(b, kMarksAt + kMarkStride * i);
  }
  return r;
}

file_record_type blank_record() {
  return file_record_type{};  // every entry's view state is the blank one
}

// A gap ends the count: with names in slots 1, 2 and 4 the result is 2, and slot 4 is not counted.
int16_t count_files(const file_record_type& record) {
  for (int k = 1; k <= kMaxFiles; ++k) {
    if (record[k].name.length_byte == 0) return static_cast<int16_t>(k - 1);
  }
  return kMaxFiles;
}

bool looks_like_record(const RecordBytes& bytes) {
  const file_record_type record = decode_record(bytes);
  for (const Entry& entry : record) {
    // The fields are unsigned, so the colours need only an upper bound. An all-zero block fails at
    // slot 1 on its marked page of 0, while a blank slot (15, 0, 1) passes.
    const ViewState& view = entry.view;
    if (view.text_colour > kLastTextColour || view.background_colour > kLastBackgroundColour ||
        view.marked_page == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace zelmor

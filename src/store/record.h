// The directory record: 5900 bytes right behind the program image (at
// position image_size() of the container), eight arrays of 100 entries
// stored one after another, integers little-endian. Entry k (1..100) is the
// k-th element of all eight.
//
//   field        element               size  offset
//   names        length byte + 12 chars  13      0
//   sizes        int32                    4   1300
//   offsets      int32                    4   1700   distance from the container's end
//   description  length byte + 29 chars  30   2100
//   text colours uint8                    1   5100   the reader's text colour 0..15
//   backgrounds  uint8                    1   5200   the reader's background colour 0..7
//   times        int32                    4   5300   DOS packed date and time
//   marks        uint16                   2   5700   marked page, 1 = first
//
// Encoding and decoding are explicit, byte by byte; bytes from disk are never
// trusted beyond their field.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/files/checksum.h"
#include "store/short_string.h"

namespace zelmor {

constexpr int kMaxFiles = 100;
constexpr size_t kRecordSize = 5900;
constexpr int kNameLength = 12;
constexpr int kDescriptionLength = 29;
// Sizes and offsets are signed 32-bit: no text lies further from the end.
constexpr int64_t kLargestOffset = std::numeric_limits<int32_t>::max();

// An array indexed 1..N, as the record's entries are numbered.
template <typename T, int N>
class OneBased {
 public:
  T& operator[](int k) { return items_.at(static_cast<size_t>(k - 1)); }
  const T& operator[](int k) const { return items_.at(static_cast<size_t>(k - 1)); }
  auto begin() { return items_.begin(); }
  auto begin() const { return items_.begin(); }
  auto end() { return items_.end(); }
  auto end() const { return items_.end(); }
  bool operator==(const OneBased&) const = default;

 private:
  std::array<T, N> items_{};
};

// The reader's colours: text 0..15, background 0..7.
constexpr uint8_t kLastTextColour = 15;
constexpr uint8_t kLastBackgroundColour = 7;

// How the reader last left a text: what the reader changes of an entry.
struct ViewState {
  uint8_t text_colour = 15;       // 0..15
  uint8_t background_colour = 0;  // 0..7
  uint16_t marked_page = 1;       // 1 = first page (none marked)
  bool operator==(const ViewState&) const = default;
};

// The encoding a user chose for a text with F3; none while the reader's
// own guess stands. The values are those the library's extension stores.
enum class ChosenEncoding : uint8_t { kNone = 0, kUtf8 = 1, kCp437 = 2, kLatin1 = 3 };

// Where the reader last left a text, and in which encoding.
struct ReadingState {
  int64_t offset = 0;  // byte offset into the text
  ChosenEncoding encoding = ChosenEncoding::kNone;
  bool operator==(const ReadingState&) const = default;
};

// The longest real name: a file name of the host, in bytes.
constexpr size_t kRealNameLength = 255;

// One entry in memory. The string fields are kept whole, bytes beyond the
// length included, so an entry copied or moved carries exactly its own bytes.
// The last three fields live in the library's extension, not in the record
// (library_extension.h): the record's codec neither writes nor reads them.
struct Entry {
  ShortString<kNameLength> name;
  int32_t size = 0;
  int32_t offset = 0;  // distance of the first byte from the container's end
  ShortString<kDescriptionLength> description;
  ViewState view;
  int32_t time = 0;  // DOS packed date and time
  // The source's own file name, its bytes as the host gave them (at most
  // kRealNameLength); empty when unknown.
  std::string real_name;
  // XXH3-128 of the stored bytes; none when unknown (a text stored by an
  // earlier version and not yet checked).
  std::optional<Checksum128> checksum;
  ReadingState reading;
  bool operator==(const Entry&) const = default;
};

// The record in memory: entries 1..100. Only the codec below knows that the
// record on disk keeps each field of all entries together.
using file_record_type = OneBased<Entry, kMaxFiles>;

using RecordBytes = std::array<uint8_t, kRecordSize>;

RecordBytes encode_record(const file_record_type& record);
file_record_type decode_record(const RecordBytes& bytes);
// The record of an empty container: names and descriptions empty (all bytes
// 0), sizes, offsets and times 0, text colours 15, backgrounds 0, marks 1.
file_record_type blank_record();
// Entries in use: the index of the first empty name minus 1, or 100.
int16_t count_files(const file_record_type& record);
// Whether 5900 bytes behind a program image are a library's record: in
// every one of the 100 slots, used or blank, the colours within their
// ranges and a marked page of at least 1, as every writer of a record
// leaves them. Zeros, or another program's bytes, are no record; a record
// whose texts are damaged still is one.
bool looks_like_record(const RecordBytes& bytes);

}  // namespace zelmor

// Where a stored text's bytes lie, and the one judgement of whether they can
// lie there. Every reader of stored bytes (the reader, the catalogue's
// search, export, --cat, --grep, compaction) and the count of free space ask
// entry_span, so a damaged record is refused alike everywhere: a text whose
// span is damaged is never read, moved or counted as held.
//
// Stored texts lie between the record's end (image size + 5900; in a
// library with a header, the end of the header and the extension behind it)
// and the library's end: the container's size as it was taken together with
// the record, or in a library with a header the size that header records.
// Bytes another run appends later are no part of any text this run read. A
// text of size 0 may stand at that end itself. A file cut short holds fewer
// bytes than its end: a text whose bytes do not all lie in the file is cut.
#pragma once

#include <cstdint>

#include "store/record.h"

namespace zelmor {

// The bytes a record's texts may occupy: [first, end) of the container.
struct TextArea {
  int64_t first = 0;    // the byte behind the record: image size + 5900
  int64_t end = 0;      // the library's end, from which positions count
  int64_t present = 0;  // the file's size: below `end` when the file was cut
  // Bytes inside [first, end) that the library's own structures hold (an
  // extension behind the texts): no text's, and no free space either.
  int64_t reserved = 0;

  static TextArea of_container(int64_t image_size, int64_t container_size) {
    return {image_size + static_cast<int64_t>(kRecordSize), container_size, container_size, 0};
  }
  int64_t size() const { return end - first; }
};

// Why an entry's bytes cannot be where its record says.
enum class EntryDamage : uint8_t {
  kNone,
  kNegativeSize,
  kNegativeOffset,
  kStartsBeforeTexts,  // its first byte would be inside the image or the record
  kEndsPastTexts,      // its last byte would be past the library's end
  kCutShort,           // its last byte would be past the end of a file cut short
};

struct EntrySpan {
  int64_t start = 0;  // position of the first byte in the container
  int64_t size = 0;
  EntryDamage damage = EntryDamage::kNone;

  bool sound() const { return damage == EntryDamage::kNone; }
  int64_t end() const { return start + size; }
  // The I/O result a read of a damaged text fails with: disk read error, as
  // a DOS read of bytes that are not there; 0 when sound.
  int16_t io_result() const;
};

EntrySpan entry_span(const Entry& entry, TextArea area);

}  // namespace zelmor

// How a library's bytes are laid out, from what lies behind its record: a
// header (a library written by this version) or none (one an earlier version
// made), the extension (where the header says, or found by its trailer), and
// from these where the texts lie and which end their positions count from.
//
// The rules:
// - A valid header whose record hash names the record on disk is in force:
//   positions count from the size it records, so bytes added behind the
//   file change no text, and after a cut every text whose bytes all arrived
//   reads exactly. Texts lie behind the header and the extension.
// - Otherwise (no header, a damaged one, a later format's, or a record an
//   earlier version has rewritten since) positions count from the file's
//   size, as earlier versions count them; that is no damage.
// - Without a header the extension is looked for by its trailer: right
//   before the file's end, or right before an entry's first byte (an earlier
//   version appended behind it), the one furthest back from the end first.
// - The extension's facts join the entries they name (name, size, time)
//   whether or not the record changed since it was written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "store/entry_list.h"
#include "store/entry_span.h"
#include "store/library_extension.h"
#include "store/library_header.h"
#include "store/record.h"

namespace zelmor {

// `count` bytes at `position` of the library as the run sees it; fewer at
// its end, none when they cannot be read.
using ReadLibraryBytes = std::function<std::vector<uint8_t>(int64_t position, size_t count)>;

struct LibraryLayout {
  DecodedHeader header;
  bool header_in_force = false;
  ExtensionStatus extension_status = ExtensionStatus::kAbsent;
  uint32_t extension_version = 0;  // its format version, when kValid or kNewer
  // Where the extension lies (or, with a header, should lie); length 0 when
  // none was found.
  int64_t extension_at = 0;
  int64_t extension_length = 0;
  LibraryExtension extension;      // when extension_status is kValid
  bool extension_current = false;  // it names the record on disk
  TextArea area;

  bool has_header() const { return header.status == HeaderStatus::kValid; }
  int64_t extension_end() const { return extension_at + extension_length; }
};

// The layout of the library of `file_size` bytes whose record (at
// `image_size`) is `record`, holding `entries` (decoded from it).
LibraryLayout read_layout(const ReadLibraryBytes& read, int64_t image_size, int64_t file_size,
                          const RecordBytes& record, const EntryList& entries);

// The bytes a change may rewrite in place, as [position, position + length)
// inside a file of `file_size` bytes: the record, and the header and the
// extension where they stand.
struct ByteRange {
  int64_t position = 0;
  int64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};
std::vector<ByteRange> rewritten_in_place(const LibraryLayout& layout, int64_t image_size,
                                          int64_t file_size);

// Bytes to be written at a position of the file.
struct BytesAt {
  int64_t position = 0;
  std::vector<uint8_t> bytes;
};
// `bytes`, which lie at `position`, as they will be once `writes` are made.
std::vector<uint8_t> overlaid(int64_t position, std::vector<uint8_t> bytes,
                              const std::vector<BytesAt>& writes);

// The layout of a library this run has just written: a file of `file_size`
// bytes with `header` (none: a library without one) and the extension
// `extension` at `extension_at` (empty: none).
LibraryLayout layout_as_written(int64_t image_size, int64_t file_size,
                                const std::optional<LibraryHeader>& header, int64_t extension_at,
                                std::span<const uint8_t> extension);

}  // namespace zelmor

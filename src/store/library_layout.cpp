// A header or an extension is believed only where no entry's bytes lie: a
// text that happens to hold such bytes (a library stored as a text, say) is
// never taken for the library's own, and never rewritten as one.
#include "store/library_layout.h"

#include <algorithm>

namespace zelmor {
namespace {

// Whether an entry in use, its position counted from `end`, holds a byte of
// [from, to).
bool covered_by_entry(const EntryList& entries, int64_t end, int64_t from, int64_t to) {
  for (int k = 1; k <= entries.count(); ++k) {
    const Entry& e = entries[k];
    // Empty entries and negative offsets cover nothing.
    if (e.size <= 0 || e.offset < 0) continue;
    // An offset counts back from the end to the entry's first byte: with end 1000, offset 300 and
    // size 100 the entry fills [700, 800). Both ranges are half-open, so one that stops at 700 or
    // begins at 800 does not touch it.
    const int64_t start = end - e.offset;
    if (start < to && from < start + e.size) return true;
  }
  return false;
}

void read_extension_at(const ReadLibraryBytes& read, int64_t image_size, int64_t at, int64_t length,
                       LibraryLayout& layout) {
  // Place and length are recorded whatever the decoding says, so the bytes of a damaged extension
  // are still counted by held_inside and not taken for free space.
  layout.extension_at = at;
  layout.extension_length = length;
  const DecodedExtension decoded =
      decode_extension(read(at, static_cast<size_t>(length)), image_size);
  layout.extension_status = decoded.status;
  layout.extension = decoded.extension;
  layout.extension_version = decoded.version;
}

// The extension of a library without a header: the one whose trailer lies
// right before the file's end or an entry's first byte, furthest back first.
void find_by_trailer(const ReadLibraryBytes& read, int64_t image_size, int64_t file_size,
                     const EntryList& entries, LibraryLayout& layout) {
  const int64_t first = image_size + static_cast<int64_t>(kRecordSize);
  std::vector<int64_t> ends{file_size};
  for (int k = 1; k <= entries.count(); ++k) {
    const int32_t offset = entries[k].offset;
    // The bound keeps each candidate at or behind the record's end.
    if (offset >= 0 && offset <= file_size - first) ends.push_back(file_size - offset);
  }
  // Sorting comes first because unique drops only neighbouring duplicates, and an entry with
  // offset 0 names the file's end a second time.
  std::sort(ends.begin(), ends.end(), std::greater<>());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  for (const int64_t end : ends) {
    const int64_t length = static_cast<int64_t>(kExtensionSize);
    // A whole extension must fit between the record's end and this candidate, which also keeps the
    // trailer's position in range.
    if (end - length < first) continue;
    // Only the 16 trailer bytes are read for each candidate; the 32080 of the extension follow
    // only when they match.
    const std::vector<uint8_t> trailer =
        read(end - static_cast<int64_t>(kExtensionTrailerSize), kExtensionTrailerSize);
    if (extension_length_before(trailer) != length) continue;
    if (covered_by_entry(entries, file_size, end - length, end)) continue;
    // Decoded into a copy, so a candidate that turns out damaged leaves layout untouched and the
    // search goes on. When none holds, the status stays kAbsent and the length 0.
    LibraryLayout found = layout;
    read_extension_at(read, image_size, end - length, length, found);
    if (found.extension_status == ExtensionStatus::kValid ||
        found.extension_status == ExtensionStatus::kNewer) {
      layout = found;
      return;
    }
  }
}

// Bytes of the header and the extension that lie inside `area`.
int64_t held_inside(const LibraryLayout& layout, const TextArea& area, int64_t image_size) {
  const auto inside = [&area](int64_t from, int64_t to) {
    // The length of the overlap, or 0 when the two do not meet: for an area [1000, 5000), the
    // range [900, 1064) counts 64 bytes.
    return std::max<int64_t>(std::min(to, area.end) - std::max(from, area.first), 0);
  };
  int64_t held = 0;
  if (layout.has_header()) held += inside(header_position(image_size), behind_header(image_size));
  if (layout.extension_length > 0) held += inside(layout.extension_at, layout.extension_end());
  return held;
}

// The texts' area from the header and the extension found.
void settle_area(LibraryLayout& layout, int64_t image_size, int64_t file_size) {
  layout.area = TextArea::of_container(image_size, file_size);
  if (layout.header_in_force) {
    const LibraryHeader& h = layout.header.header;
    int64_t texts_from = behind_header(image_size);
    // An extension right behind the header moves the texts' start past it: 105964 + 32080 =
    // 138044. One that lies elsewhere stays inside the area and is deducted as reserved instead.
    if (h.extension_at == texts_from) texts_from += h.extension_length;
    layout.area = {texts_from, h.library_size, file_size, 0};
  }
  // Needs the final area, so it comes after both cases. A valid header that is not in force is
  // counted here too, since the container's area was kept.
  layout.area.reserved = held_inside(layout, layout.area, image_size);
}

}  // namespace

LibraryLayout read_layout(const ReadLibraryBytes& read, int64_t image_size, int64_t file_size,
                          const RecordBytes& record, const EntryList& entries) {
  LibraryLayout layout;
  layout.area = TextArea::of_container(image_size, file_size);
  layout.header = decode_header(read(header_position(image_size), kHeaderSize), image_size);
  const uint64_t hash = record_hash64(record);
  if (layout.has_header() &&
      layout.header.header.extension_length != static_cast<int64_t>(kExtensionSize)) {
    layout.header.status = HeaderStatus::kDamaged;  // no header of this version names another
  }
  if (layout.has_header()) {
    const LibraryHeader& h = layout.header.header;
    layout.header_in_force = h.record_hash == hash;
    // The entries must be placed by the same end their offsets count from, or the cover test would
    // look at the wrong bytes.
    const int64_t end = layout.header_in_force ? h.library_size : file_size;
    if (covered_by_entry(entries, end, header_position(image_size), behind_header(image_size)) ||
        covered_by_entry(entries, end, h.extension_at, h.extension_at + h.extension_length)) {
      layout.header = {};  // a text's bytes, not a header
      layout.header_in_force = false;
    }
  }
  // Asked again because the block above may have dropped the header; such a library is then
  // searched by trailer like one that never had any.
  if (layout.has_header()) {
    const LibraryHeader& h = layout.header.header;
    read_extension_at(read, image_size, h.extension_at, h.extension_length, layout);
  } else {
    find_by_trailer(read, image_size, file_size, entries, layout);
  }
  // A valid extension with another hash is still kept in layout; only this flag tells that the
  // record has changed since.
  layout.extension_current =
      layout.extension_status == ExtensionStatus::kValid && layout.extension.record_hash == hash;
  // Last, because the area depends on header_in_force and on the place of the extension.
  settle_area(layout, image_size, file_size);
  return layout;
}

LibraryLayout layout_as_written(int64_t image_size, int64_t file_size,
                                const std::optional<LibraryHeader>& header, int64_t extension_at,
                                std::span<const uint8_t> extension) {
  LibraryLayout layout;
  if (header) {
    // Nothing is read back and no hash is compared: the header counts as in force, and the
    // extension as current once it decodes as valid, so the caller must pass what it really wrote.
    layout.header = {HeaderStatus::kValid, *header};
    layout.header_in_force = true;
  }
  if (extension.empty()) {
    settle_area(layout, image_size, file_size);
    return layout;
  }
  layout.extension_at = extension_at;
  layout.extension_length = static_cast<int64_t>(extension.size());
  const DecodedExtension decoded = decode_extension(extension, image_size);
  layout.extension_status = decoded.status;
  layout.extension = decoded.extension;
  layout.extension_current = decoded.status == ExtensionStatus::kValid;
  settle_area(layout, image_size, file_size);
  return layout;
}

std::vector<uint8_t> overlaid(int64_t position, std::vector<uint8_t> bytes,
                              const std::vector<BytesAt>& writes) {
  const int64_t end = position + static_cast<int64_t>(bytes.size());
  for (const BytesAt& w : writes) {
    const int64_t w_end = w.position + static_cast<int64_t>(w.bytes.size());
    // Only the part both ranges share is copied, and the result never grows. For ten bytes at 100
    // and a write of eight at 95, positions 100 to 102 take the write's bytes 5 to 7. Where writes
    // overlap, the later one wins.
    for (int64_t at = std::max(position, w.position); at < std::min(end, w_end); ++at) {
      bytes[static_cast<size_t>(at - position)] = w.bytes[static_cast<size_t>(at - w.position)];
    }
  }
  return bytes;
}

std::vector<ByteRange> rewritten_in_place(const LibraryLayout& layout, int64_t image_size,
                                          int64_t file_size) {
  std::vector<ByteRange> ranges;
  const auto add = [&](int64_t from, int64_t to) {
    // A cut file can end before the place the header names, so ranges are clipped to the file and
    // empty ones left out.
    to = std::min(to, file_size);
    if (to > from) ranges.push_back({from, to - from});
  };
  add(image_size, image_size + static_cast<int64_t>(kRecordSize));
  if (layout.has_header()) {
    add(header_position(image_size), behind_header(image_size));
    add(layout.extension_at, layout.extension_end());
  } else if (layout.extension_status == ExtensionStatus::kValid &&
             layout.extension_end() == file_size) {
    add(layout.extension_at, layout.extension_end());
  }
  return ranges;
}

}  // namespace zelmor

/*
 * Builds the bytes of test containers in memory together with the record they hold. The plain
 * layout comes first: image, record, then the texts. The library layout takes that result and
 * inserts header and extension behind the record, which leaves the text offsets valid because they
 * count from the end of the file. The import works on a container already on disk instead.
 */
#include "support/container_builder.h"

namespace zelmor::test {

BuiltContainer build_container(const Bytes& image, const std::vector<StoredEntry>& entries) {
  BuiltContainer built{{}, blank_record()};
  Bytes data;
  for (const StoredEntry& e : entries) data.insert(data.end(), e.data.begin(), e.data.end());
  int64_t behind = static_cast<int64_t>(data.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    const int k = static_cast<int>(i) + 1;
    file_record_type& r = built.record;
    r[k].name.assign(e.name);
    r[k].size = e.size.value_or(static_cast<int32_t>(e.data.size()));
    r[k].offset = e.offset.value_or(static_cast<int32_t>(behind));
    r[k].description.assign(e.description);
    r[k].view = {e.text_colour, e.background_colour, e.marked_page};
    r[k].time = e.time;
    // The distance to the end shrinks from text to text: 10, 20 and 30 bytes get offsets 60, 50
    // and 30. The real data size is subtracted, so an overridden size or offset in one entry does
    // not move the entries after it.
    behind -= static_cast<int64_t>(e.data.size());
  }
  built.bytes = make_container(image, built.record, data);
  return built;
}

BuiltContainer build_library(const Bytes& image, const std::vector<StoredEntry>& entries) {
  BuiltContainer built = build_container(image, entries);
  EntryList listed(built.record);
  for (size_t i = 0; i < entries.size() && static_cast<int>(i) < listed.count(); ++i) {
    const StoredEntry& e = entries[i];
    const int k = static_cast<int>(i) + 1;
    listed.set_real_name(k, e.real_name);
    if (e.checksum_known) listed.set_checksum(k, e.checksum.value_or(checksum128(e.data)));
    listed.set_reading_state(k, e.reading);
  }
  built.record = listed.record();
  RecordBytes record{};
  std::copy_n(built.bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
              record.begin());
  const uint64_t hash = record_hash64(record);
  // Header and extension both carry the size of the finished file, so their own bytes are counted
  // before they are inserted.
  const int64_t size = static_cast<int64_t>(built.bytes.size() + kLibraryFront);
  const int64_t extension_at = behind_header(static_cast<int64_t>(image.size()));
  const HeaderBytes header =
      encode_header({size, extension_at, static_cast<int64_t>(kExtensionSize), hash},
                    static_cast<int64_t>(image.size()));
  const std::vector<uint8_t> extension =
      encode_extension(listed, size, hash, static_cast<int64_t>(image.size()));
  auto at = built.bytes.begin() + static_cast<std::ptrdiff_t>(image.size() + kRecordSize);
  // insert returns the start of the extension in the possibly reallocated vector, so the header
  // inserted there lands in front of it.
  at = built.bytes.insert(at, extension.begin(), extension.end());
  built.bytes.insert(at, header.begin(), header.end());
  return built;
}

void import_as_an_earlier_version(const std::string& path, size_t image_size,
                                  const std::string& padded_name, const Bytes& data) {
  Bytes bytes = read_bytes(path);
  bytes.insert(bytes.end(), data.begin(), data.end());
  write_bytes(path, bytes);
  edit_record(path, image_size, [&](file_record_type& r) {
    const int count = count_files(r);
    // Offsets 30 and 10 become 35 and 15 after an import of 5 bytes, and the new text gets 5.
    for (int k = 1; k <= count; ++k) r[k].offset += static_cast<int32_t>(data.size());
    r[count + 1].name.assign(padded_name);
    r[count + 1].size = static_cast<int32_t>(data.size());
    r[count + 1].offset = static_cast<int32_t>(data.size());
    r[count + 1].time = 0x12340000;
    r[count + 1].view.marked_page = 1;
  });
}

std::string padded_name(const std::string& name) {
  std::string padded = name;
  // A longer name comes back whole, not cut.
  if (padded.size() < static_cast<size_t>(kNameLength)) padded.resize(kNameLength, ' ');
  return padded;
}

}  // namespace zelmor::test

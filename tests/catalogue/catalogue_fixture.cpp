/*
 * Writes the given entries to a real container file, reads it back and sets up the request a run
 * starts from. Call store before run_catalogue or record_on_disk, which rely on the container and
 * the file it leaves. An armed write failure lives outside the object, so the destructor clears it
 * for the next test.
 */
#include "catalogue/catalogue_fixture.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"

namespace zelmor::test {

std::vector<Entry> numbered_entries(int n) {
  std::vector<Entry> entries;
  for (int k = 1; k <= n; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", k);
    Entry e;
    e.name = name;
    e.size = 100 * k;
    entries.push_back(e);
  }
  return entries;
}

void CatalogueFixture::store(const std::vector<Entry>& entries,
                             const std::vector<std::string>& params) {
  std::vector<StoredEntry> stored;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // A negative size without stored_bytes stores nothing: max(-1, 0) gives 0, where casting -1 to
    // size_t would give a huge length.
    const Bytes bytes =
        sample_text(static_cast<size_t>(std::max(e.stored_bytes.value_or(e.size), 0)),
                    static_cast<uint32_t>(i + 1));
    // With lengths 100, 200 and 300, the third entry's bytes start at index 300 of data.
    data.insert(data.end(), bytes.begin(), bytes.end());
    StoredEntry entry = stored_entry(padded_name(e.name), bytes);
    entry.time = e.time;
    entry.description = e.description;
    entry.text_colour = e.text_colour;
    entry.background_colour = e.background_colour;
    entry.marked_page = e.marked_page;
    // Replaces the size taken from the bytes, so a record can claim 1234567890 while 1100 bytes
    // are stored.
    entry.size = e.size;
    entry.offset = e.offset;
    stored.push_back(entry);
  }
  write_bytes(dir.file("LIB.EXE"), build_container(fake_image(image_size), stored).bytes);

  // As the shell reads these parameters: "export" in any case is export
  // mode, and only a run without parameters edits descriptions.
  request = CatalogueRequest{};
  request.export_mode = !params.empty() && ascii::lower(params.front()) == "export";
  request.descriptions_editable = params.empty();
  container.emplace("LIB.EXE", static_cast<int64_t>(image_size));
  container->read_or_end_run();
}

file_record_type CatalogueFixture::record_on_disk() const {
  const Bytes container_bytes = read_bytes(dir.file("LIB.EXE"));
  RecordBytes bytes{};
  // The record directly follows the image, at byte 4096 by default; copy_n checks no bounds, so
  // the file must reach kRecordSize bytes beyond that.
  std::copy_n(container_bytes.begin() + static_cast<std::ptrdiff_t>(image_size), kRecordSize,
              bytes.begin());
  return decode_record(bytes);
}

CatalogueFixture::~CatalogueFixture() {
  fault::reset();
}

void CatalogueFixture::fail_record_writes() const {
  fault::fail_nth(fault::Op::kWrite, 1, io::kWriteProtected);
}

}  // namespace zelmor::test

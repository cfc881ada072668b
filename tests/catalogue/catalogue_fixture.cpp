#include "catalogue/catalogue_fixture.h"

#include <algorithm>
#include <cstdio>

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

std::string padded_name(const std::string& name) {
  std::string padded = name;
  if (padded.size() < kNameLength) padded.resize(kNameLength, ' ');
  return padded;
}

void CatalogueFixture::store(const std::vector<Entry>& entries,
                             const std::vector<std::string>& params) {
  file_record_type record = blank_record();
  std::vector<int64_t> starts;
  for (size_t i = 0; i < entries.size(); ++i) {
    starts.push_back(static_cast<int64_t>(data.size()));
    const Bytes bytes = sample_text(static_cast<size_t>(std::max(entries[i].size, 0)),
                                    static_cast<uint32_t>(i + 1));
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const int k = static_cast<int>(i + 1);
    record.names[k].assign(padded_name(e.name));
    record.sizes[k] = e.size;
    record.offsets[k] = static_cast<int32_t>(static_cast<int64_t>(data.size()) - starts[i]);
    record.description[k].assign(e.description);
    record.fore[k] = e.fore;
    record.bkg[k] = e.bkg;
    record.times[k] = e.time;
    record.formats[k] = e.format;
  }
  const Bytes container = make_container(fake_image(image_size), record, data);
  write_bytes(dir.file("LIB.EXE"), container);

  ctx.params = params;
  ctx.param.clear();
  if (!params.empty()) {
    ctx.param = params[0];
    std::transform(ctx.param.begin(), ctx.param.end(), ctx.param.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  }
  ctx.exe_name = "LIB.EXE";
  ctx.thisfile.Assign(ctx.exe_name);
  ctx.magic_production_exe_size = static_cast<int64_t>(image_size);
  ctx.container_size = static_cast<int64_t>(container.size());
  ctx.record_on_disk = encode_record(record);
  ctx.file_record = record;
  ctx.no_files = count_files(record);
  ctx.buffer.assign(kBufferSize, 0);
}

file_record_type CatalogueFixture::record_on_disk() const {
  const Bytes container = read_bytes(dir.file("LIB.EXE"));
  RecordBytes bytes{};
  std::copy_n(container.begin() + static_cast<std::ptrdiff_t>(image_size), kRecordSize,
              bytes.begin());
  return decode_record(bytes);
}

void CatalogueFixture::change_container_behind_the_run() const {
  Bytes container = read_bytes(dir.file("LIB.EXE"));
  container.push_back('!');
  write_bytes(dir.file("LIB.EXE"), container);
}

}  // namespace zelmor::test

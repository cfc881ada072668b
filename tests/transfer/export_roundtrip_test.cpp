// Import then export: every file comes back byte for byte under its DOS name,
// with its modification time to the two seconds DOS keeps.
#include <utime.h>

#include "export_fixture.h"
#include "transfer/import.h"
#include "transfer/import_request.h"

namespace zelmor::test {
namespace {

struct Fixture {
  std::string host_name;  // in the source folder
  std::string dos_name;   // as the import stores it and the export writes it
  Bytes bytes;
  std::time_t mtime;
};

Bytes all_byte_values() {
  Bytes b;
  for (int round = 0; round < 3; ++round) {
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
  }
  return b;
}

std::vector<Fixture> fixtures() {
  return {
      {"EMPTY.TXT", "EMPTY.TXT", {}, 315532800 + 86400},  // 1980-01-02
      {"ONE.TXT", "ONE.TXT", text_bytes("x"), 1000000001},
      {"BLOCK.TXT", "BLOCK.TXT", sample_text(60000, 2), 1200000000},
      {"BLOCK1.TXT", "BLOCK1.TXT", sample_text(60001, 3), 1300000003},
      {"LARGE.DOC", "LARGE.DOC", sample_text(250000, 4), 1400000000},
      {"BINARY.DAT", "BINARY.DAT", all_byte_values(), 1500000001},
      {"notes.txt", "NOTES.TXT", text_bytes("lower-case host name\r\n"), 1600000000},
      {"a long name.text", "ALONGN~1.TEX", sample_text(1234, 5), 1700000002},
  };
}

void put(const std::string& path, const Fixture& f) {
  write_bytes(path, f.bytes);
  const struct utimbuf times { f.mtime, f.mtime };
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Imports `request` into the container; the code the run ends with.
int16_t import_folder(Console& console, Container& container, const std::string& request) {
  ExitCode pending = ExitCode::kNone;
  const std::optional<int16_t> code = end_code(
      [&] { import_files(console, container, std::vector<std::string>{request}, pending); },
      pending);
  return code.value_or(code_value(pending));
}

TEST_F(ExportTest, ImportedFilesExportByteForByteWithTheirTimes) {
  store({});
  std::filesystem::create_directory("in");
  std::filesystem::create_directory("out");
  for (const Fixture& f : fixtures()) put("in/" + f.host_name, f);
  ASSERT_EQ(import_folder(console, *lib, "in/*.*"), 0);

  lib->read_or_end_run();
  ASSERT_EQ(lib->count(), static_cast<int16_t>(fixtures().size()));
  std::filesystem::current_path("out");
  ASSERT_TRUE(run(1, lib->count()));
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.host_name);
    EXPECT_EQ(read_bytes(f.dos_name), f.bytes);
    EXPECT_EQ(mtime(f.dos_name), f.mtime - f.mtime % 2);
  }
  EXPECT_EQ(files().size(), fixtures().size());
}

}  // namespace
}  // namespace zelmor::test

// Import then export of files whose host names are no 8.3 names: with the
// long-names option each comes back under its real name, byte for byte,
// without it under its stored 8.3 name.
#include <algorithm>
#include <filesystem>

#include "export_fixture.h"
#include "transfer/export_name.h"
#include "transfer/import.h"
#include "transfer/import_request.h"

namespace zelmor::test {
namespace {

struct Named {
  std::string host;      // in the source folder, UTF-8
  std::string stored;    // as the import stores it
  std::string long_out;  // as the export writes it with long names
};

const std::vector<Named>& named_files() {
  static const std::vector<Named> files = {
      {"Apache License 2.0.txt", "APACHE~1.TXT", "Apache License 2.0.txt"},
      {"README.TXT", "README.TXT", "README.TXT"},
      {"Release notes 2023.txt", "RELEAS~1.TXT", "Release notes 2023.txt"},
      {"Release notes 2024.txt", "RELEAS~2.TXT", "Release notes 2024.txt"},
      {"notes.txt", "NOTES.TXT", "notes.txt"},
      // Every letter of it is in code page 437, so its description holds it whole.
      {"Ünïcödé naïve notes.txt", "_N_C_D~1.TXT", "Ünïcödé naïve notes.txt"},
      // Its description is "???.txt"; its real name is whole.
      {"日本語.txt", "___~1.TXT", "日本語.txt"},
  };
  return files;
}

class ExportLongNames : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    store({});
    std::filesystem::create_directory("in");
    for (const Named& f : named_files()) write_bytes("in/" + f.host, text_bytes(f.host));
    ExitCode pending = ExitCode::kNone;
    const auto code = end_code(
        [&] { import_files(console, *lib, std::vector<std::string>{"in/*.*"}, pending); }, pending);
    ASSERT_EQ(code.value_or(code_value(pending)), 0);
    lib->read_or_end_run();
    ASSERT_EQ(lib->count(), static_cast<int16_t>(named_files().size()));
    std::filesystem::create_directory("out");
    std::filesystem::current_path("out");
  }

  ::testing::AssertionResult export_all(ExportNames names) {
    const auto code = end_code([&] { export_entries(console, *lib, 1, lib->count(), names); });
    if (!code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "run ended with code " << *code;
  }

  std::set<std::string> expected(std::string Named::*name) const {
    std::set<std::string> names;
    for (const Named& f : named_files()) names.insert(f.*name);
    return names;
  }
};

TEST_F(ExportLongNames, TheImportKeepsTheHostNamesAsDescriptions) {
  for (int k = 1; k <= lib->count(); ++k) {
    const Entry& e = lib->entry(k);
    const std::string stored = trimmed_name(e.name.str());
    const auto f = std::find_if(named_files().begin(), named_files().end(),
                                [&](const Named& n) { return n.stored == stored; });
    ASSERT_NE(f, named_files().end()) << stored;
    const bool renamed = f->stored != f->host && f->host != "notes.txt";
    EXPECT_EQ(e.description.length() != 0, renamed) << stored;
  }
}

TEST_F(ExportLongNames, WithTheOptionFilesComeBackUnderTheirHostNames) {
  ASSERT_TRUE(export_all(ExportNames::kLongNames));
  EXPECT_EQ(files(), expected(&Named::long_out));
  for (const Named& f : named_files()) EXPECT_EQ(read_bytes(f.long_out), text_bytes(f.host));
  const auto all = lines();
  EXPECT_NE(std::find(all.begin(), all.end(), "Exporting Apache License 2.0.txt"), all.end());
}

TEST_F(ExportLongNames, WithoutItFilesComeBackUnderTheirStoredNames) {
  ASSERT_TRUE(export_all(ExportNames::kStored));
  EXPECT_EQ(files(), expected(&Named::stored));
  for (const Named& f : named_files()) EXPECT_EQ(read_bytes(f.stored), text_bytes(f.host));
}

}  // namespace
}  // namespace zelmor::test

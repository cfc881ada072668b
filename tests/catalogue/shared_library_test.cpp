// The catalogue on a library others use too: a copy this user cannot write,
// and changes of another run that land while this one is open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "catalogue/catalogue_fixture.h"
#include "platform/console/keys.h"
#include "store/exit_code.h"
#include "support/ends_run.h"

namespace zelmor {
namespace shared_library_test {
namespace {

using test::CatalogueFixture;
using test::Entry;

constexpr keys::KeyEvent kRight = keys::extended(keys::kRight);

void type(CatalogueFixture& f, std::initializer_list<keys::KeyEvent> keys) {
  f.terminal.type(keys);
}

std::string padded(const std::string& text) {
  return text + std::string(kDescriptionLength - text.size(), ' ');
}

// A second run of the same library, in the same directory.
struct SecondRun {
  explicit SecondRun(const CatalogueFixture& first)
      : container("LIB.EXE", static_cast<int64_t>(first.image_size)) {
    buffer.allocate();
    container.read_or_end_run();
  }
  int16_t run_catalogue() {
    return test::catalogue_end_code(
        [&] { return show_catalogue(console, container, buffer, request); });
  }
  test::RecordingTerminal terminal;
  Console console{terminal};
  CopyBuffer buffer;
  CatalogueRequest request;
  Container container;
};

struct ReadOnlyCase {
  const char* what;
  std::vector<keys::KeyEvent> keys;
  int16_t code;
};

class ReadOnlyLibrary : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyLibrary, ChangesShowButAreNotWritten) {
  const ReadOnlyCase& c = GetParam();
  CatalogueFixture f;
  f.store(test::numbered_entries(3));
  chmod(f.dir.file("LIB.EXE").c_str(), 0444);  // read-only for everyone
  f.container->read_or_end_run();
  ASSERT_FALSE(f.container->writable());
  const auto before = test::read_bytes(f.dir.file("LIB.EXE"));
  for (const keys::KeyEvent& key : c.keys) f.terminal.type({key});
  EXPECT_EQ(f.run_catalogue(), c.code) << c.what;
  EXPECT_EQ(test::read_bytes(f.dir.file("LIB.EXE")), before) << c.what;
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"nothing changed", {keys::extended(keys::kDown)}, 0},
    {"a sort that moves nothing", {'n'}, 0},
    {"a description edit cancelled", {kRight, 'a', 27}, 0},
    {"a description typed", {kRight, 'a', 13}, code_value(ExitCode::kReadOnlyUnsaved)},
};
INSTANTIATE_TEST_SUITE_P(Keys, ReadOnlyLibrary, ::testing::ValuesIn(kReadOnlyCases));

TEST(ReadOnlyLibrary, ASortShowsAndIsReportedUnsaved) {
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(3);
  entries[0].size = 900;  // F01 is the largest: a size sort moves it last
  f.store(entries);
  chmod(f.dir.file("LIB.EXE").c_str(), 0444);
  f.container->read_or_end_run();
  const auto before = test::read_bytes(f.dir.file("LIB.EXE"));
  type(f, {'s', 'x'});
  EXPECT_EQ(f.run_catalogue(), code_value(ExitCode::kReadOnlyUnsaved));
  EXPECT_EQ(f.row(16, 30, 41), "F01.TXT     ") << "the sorted order is shown";
  EXPECT_EQ(test::read_bytes(f.dir.file("LIB.EXE")), before);
}

// Two people describe different entries of one library at the same time;
// whoever leaves second keeps the first one's description too.
TEST(SharedLibrary, TwoDescriptionEditsAreBothKept) {
  CatalogueFixture first;
  first.store(test::numbered_entries(3));
  SecondRun second(first);  // both have read the library before either writes

  type(first, {kRight});
  first.terminal.type_text("first");
  type(first, {13});
  second.terminal.type({keys::extended(keys::kDown), kRight});
  second.terminal.type_text("second");
  second.terminal.type({13});

  EXPECT_EQ(first.run_catalogue(), 0);
  EXPECT_EQ(second.run_catalogue(), 0);
  const file_record_type r = first.record_on_disk();
  EXPECT_EQ(r[1].description.str(), padded("first"));
  EXPECT_EQ(r[2].description.str(), padded("second"));
}

// This run sorts by size after another run stored a new file: the new
// entry is kept, and the sort is made again over all entries.
TEST(SharedLibrary, ASortMadeAfterAnotherRunsImportKeepsItsEntry) {
  CatalogueFixture f;
  std::vector<Entry> entries = test::numbered_entries(3);
  entries[0].size = 900;
  f.store(entries);
  f.terminal.before_key[0] = [&] {
    // Another run imports NEW.TXT, of 50 bytes: appended, entered last.
    const file_record_type r = f.record_on_disk();
    std::vector<test::StoredEntry> stored;
    for (int k = 1; k <= 3; ++k) {
      test::StoredEntry e = test::stored_entry(r[k].name.str(), test::sample_text(r[k].size, k));
      stored.push_back(e);
    }
    stored.push_back(test::stored_entry(test::padded_name("NEW.TXT"), test::sample_text(50)));
    test::write_bytes(f.dir.file("LIB.EXE"),
                      test::build_container(test::fake_image(f.image_size), stored).bytes);
  };
  type(f, {'s'});
  EXPECT_EQ(f.run_catalogue(), 0);
  const file_record_type r = f.record_on_disk();
  ASSERT_EQ(count_files(r), 4);
  std::vector<std::string> names;
  for (int k = 1; k <= 4; ++k) names.push_back(r[k].name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.TXT     ", "F02.TXT     ", "F03.TXT     ",
                                             "F01.TXT     "}));
  EXPECT_EQ(f.row(14, 30, 41), "NEW.TXT     ") << "the screen shows the merged record";
}

}  // namespace
}  // namespace shared_library_test
}  // namespace zelmor

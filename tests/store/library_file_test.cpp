// A file opened as a library's data: what is refused and why, what a record
// must look like, every ELF form read alike, the program it names, a change
// journaled as any library's, and a library followed to the file an
// upgrade or a compaction renamed over it, its image size read afresh from
// that file's own header.
#include "store/library_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_lock.h"
#include "platform/process/fault.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/elf_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

std::vector<test::StoredEntry> two_texts() {
  std::vector<test::StoredEntry> entries{
      test::stored_entry(test::padded_name("A.TXT"), test::sample_text(3000, 1)),
      test::stored_entry(test::padded_name("B.TXT"), test::sample_text(500, 2))};
  entries[1].description = "the second";
  entries[1].marked_page = 7;
  return entries;
}

TEST(LibraryFile, WhatIsNoLibraryIsRefusedWithItsReason) {
  test::TempDir dir;
  const Bytes image = test::elf_image(4000);
  Bytes zeros_behind = image;
  zeros_behind.resize(image.size() + kRecordSize + 100, 0);
  Bytes short_record = test::build_container(image, {}).bytes;
  short_record.resize(short_record.size() - 1);
  Bytes another_machine = test::build_container(test::elf_image(4000, {false, true, 8}), {}).bytes;
  test::write_bytes(dir.file("text"), test::text_bytes("just words\n"));
  test::write_bytes(dir.file("program"), image);
  test::write_bytes(dir.file("zeros"), zeros_behind);
  test::write_bytes(dir.file("short"), short_record);
  test::write_bytes(dir.file("mips"), another_machine);
  fs::create_directory(dir.file("dir"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string refusal;
  };
  const Case cases[] = {
      {dir.file("text"), ": not a Zelmor library (not an ELF file)"},
      {dir.file("program"), ": not a Zelmor library (no library record behind its program image)"},
      {dir.file("zeros"), ": not a Zelmor library (no library record behind its program image)"},
      {dir.file("short"), ": not a Zelmor library (no library record behind its program image)"},
      {dir.file("dir"), ": not a Zelmor library (a directory)"},
      {dir.file("fifo"), ": not a Zelmor library (a FIFO)"},
      {"/dev/null", ": not a Zelmor library (a device)"},
      {"/bin/true", ": not a Zelmor library (no library record behind its program image)"},
      {dir.file("missing"), ": No such file or directory"},
      {dir.file("mips"), ""},
  };
  for (const Case& c : cases) {
    const OpenedLibrary opened = open_library_as_data(c.path);
    EXPECT_EQ(opened.refusal, c.refusal.empty() ? "" : c.path + c.refusal) << c.path;
    EXPECT_EQ(opened.file.is_open(), c.refusal.empty()) << c.path;
  }
}

// Every slot of every record a writer leaves holds colours in their ranges
// and a mark of at least 1; texts whose places are damaged do not matter.
TEST(LibraryFile, ARecordIsTheRecordEveryWriterLeaves) {
  struct Case {
    const char* what;
    std::function<void(file_record_type&)> edit;
    bool record;
  };
  const Case cases[] = {
      {"blank", [](file_record_type&) {}, true},
      {"entries, one past the end",
       [](file_record_type& r) {
         r[1].name.assign("A.TXT       ");
         r[1].offset = 1 << 30;
         r[1].view = {0, 7, 65535};
       },
       true},
      {"a text colour of 16", [](file_record_type& r) { r[100].view.text_colour = 16; }, false},
      {"a background of 8", [](file_record_type& r) { r[1].view.background_colour = 8; }, false},
      {"a mark of 0", [](file_record_type& r) { r[50].view.marked_page = 0; }, false},
  };
  for (const Case& c : cases) {
    file_record_type record = blank_record();
    c.edit(record);
    EXPECT_EQ(looks_like_record(encode_record(record)), c.record) << c.what;
  }
  EXPECT_FALSE(looks_like_record(RecordBytes{})) << "zeros";
}

// A library carrying any program, in any ELF form, reads alike.
TEST(LibraryFile, EveryFormOfImageReadsAsALibrary) {
  test::TempDir dir;
  const test::ElfForm forms[] = {{true, false, 62}, {true, false, 183}, {false, true, 8}};
  for (const test::ElfForm& form : forms) {
    const Bytes image = test::elf_image(2000 + form.machine, form);
    const test::BuiltContainer built = test::build_container(image, two_texts());
    test::write_bytes(dir.file("lib"), built.bytes);
    OpenedLibrary opened = open_library_as_data(dir.file("lib"));
    ASSERT_EQ(opened.refusal, "");
    EXPECT_EQ(opened.look.image_size, static_cast<int64_t>(image.size()));
    Container lib(std::move(opened.file), opened.look.image_size);
    lib.read_or_end_run();
    EXPECT_TRUE(lib.opened_as_data());
    EXPECT_EQ(lib.path(), fs::canonical(dir.file("lib")).string());
    ASSERT_EQ(lib.count(), 2);
    EXPECT_EQ(lib.entries().record(), built.record);
    const EntrySpan span = lib.entry_span(2);
    ASSERT_TRUE(span.sound());
    const Bytes stored(built.bytes.begin() + span.start, built.bytes.begin() + span.end());
    EXPECT_EQ(stored, two_texts()[1].data);
  }
}

// The program a library carries, from the note in its image, for a summary.
TEST(LibraryFile, TheProgramALibraryCarries) {
  test::TempDir dir;
  struct Case {
    Bytes image;
    std::string program;
  };
  const Case cases[] = {
      {test::elf_image(3000, {false, true, 8}, {test::zelmor_note("0.9.1", "mips")}),
       "Zelmor 0.9.1 (mips)"},
      {test::elf_image(3000), "unknown"},
      {test::read_bytes(ZELMOR_IMAGE), std::string("Zelmor ") + ZELMOR_VERSION},
  };
  for (const Case& c : cases) {
    test::write_bytes(dir.file("lib"), test::build_container(c.image, two_texts()).bytes);
    OpenedLibrary opened = open_library_as_data(dir.file("lib"));
    ASSERT_EQ(opened.refusal, "");
    EXPECT_EQ(carried_program(opened.file).rfind(c.program, 0), 0u) << c.program;
  }
}

// A change to a library opened as data goes through its journal at its own
// image size: killed at any file operation, the next run opening it as
// data finds it as before or after.
TEST(LibraryFile, AChangeIsJournaledAsWhenTheLibraryRunsItself) {
  test::TempDir dir;
  const std::string path = dir.file("lib");
  const Bytes before =
      test::build_container(test::elf_image(2500, {false, true, 8}), two_texts()).bytes;
  const auto open_as_data = [&] {
    OpenedLibrary opened = open_library_as_data(path);
    Container lib(std::move(opened.file), opened.look.image_size);
    lib.read_or_end_run();
    return lib.count();
  };
  test::expect_every_crash_point_leaves_before_or_after(
      {.path = path,
       .before = before,
       .prepare = [&] { test::put_without_journal(path, before); },
       .change =
           [&] {
             (void)test::end_code([&] {
               OpenedLibrary opened = open_library_as_data(path);
               Container lib(std::move(opened.file), opened.look.image_size);
               lib.read_or_end_run();
               lib.set_description(2, "changed");
               lib.remove_entry(1);
               lib.write_or_end_run();
             });
           },
       .reopen =
           [&] {
             fault::reset();
             EXPECT_GE(open_as_data(), 1);
             return test::read_bytes(path);
           }},
      "record write of a library opened as data");
}

class FollowedLibrary : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("lib");
  Bytes image = test::elf_image(3000);
  test::BuiltContainer built = test::build_container(image, two_texts());
  std::optional<Container> lib;

  void SetUp() override {
    test::write_bytes(path, built.bytes);
    OpenedLibrary opened = open_library_as_data(path);
    ASSERT_EQ(opened.refusal, "");
    lib.emplace(std::move(opened.file), opened.look.image_size);
    lib->read_or_end_run();
  }
  // `bytes` renamed over the library, as a rebuild puts its new file.
  void renamed_over(const Bytes& bytes) {
    test::write_bytes(dir.file("new"), bytes);
    fs::rename(dir.file("new"), path);
  }
  // What a writer of this run does: the writers' lock, and the record again.
  std::optional<int16_t> lock_and_reload() {
    return test::end_code([&] {
      FileLock lock;
      lib->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
      lib->reload_or_end_run();
    });
  }
};

TEST_F(FollowedLibrary, AnUpgradeWithAnotherImageSizeIsFollowedAtItsNewSize) {
  const Bytes other = test::elf_image(7777, {true, false, 183});
  Bytes upgraded = other;
  upgraded.insert(upgraded.end(), built.bytes.begin() + static_cast<std::ptrdiff_t>(image.size()),
                  built.bytes.end());
  renamed_over(upgraded);
  ASSERT_FALSE(lock_and_reload());
  EXPECT_EQ(lib->image_size(), static_cast<int64_t>(other.size()));
  EXPECT_EQ(lib->entries().record(), built.record);
  const EntrySpan span = lib->entry_span(1);
  ASSERT_TRUE(span.sound());
  const Bytes stored(upgraded.begin() + span.start, upgraded.begin() + span.end());
  EXPECT_EQ(stored, two_texts()[0].data);
}

TEST_F(FollowedLibrary, WhatIsNoLibraryIsNotFollowed) {
  for (const Bytes& bytes : {test::text_bytes("a text now"), test::elf_image(9000)}) {
    renamed_over(bytes);
    EXPECT_EQ(lock_and_reload(), code_value(ExitCode::kWriteError));
  }
}

}  // namespace
}  // namespace zelmor

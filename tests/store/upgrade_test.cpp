// A library given another program: the new image byte for byte, then the
// record and every byte behind it as they were, in a new file renamed over
// the old one with its mode; the same program leaves the file alone; a
// library the user may not write is refused; and killed at any step the
// library is as it was or upgraded, nothing left beside it.
#include "store/upgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/checksum.h"
#include "platform/files/file_lock.h"
#include "platform/process/fault.h"
#include "store/compaction.h"
#include "store/library_file.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/elf_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class Upgrade : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.file("lib");
  Bytes old_image = test::elf_image(3000, {}, {test::zelmor_note("0.9", "x86-64")});
  Bytes new_image = test::elf_image(5000, {true, false, 183}, {test::zelmor_note("1.0", "arm64")});
  Bytes before;
  std::optional<Container> lib;
  HeldFile program;

  void SetUp() override {
    std::vector<test::StoredEntry> entries;
    for (int i = 0; i < 3; ++i) {
      entries.push_back(test::stored_entry(test::padded_name("T" + std::to_string(i) + ".TXT"),
                                           test::sample_text(4000 + 1000 * i, i + 1)));
      entries.back().description = "text " + std::to_string(i);
      entries.back().marked_page = static_cast<uint16_t>(i + 2);
    }
    before = test::build_container(old_image, entries).bytes;
    // Free space behind the texts: kept too.
    before.insert(before.end(), 77, 'x');
    test::write_bytes(path, before);
    chmod(path.c_str(), 0640);
    test::write_bytes(dir.file("program"), new_image);
    ASSERT_EQ(program.open(dir.file("program")), 0);
    bind();
  }
  void TearDown() override { fault::reset(); }

  void bind() {
    lib.reset();
    OpenedLibrary opened = open_library_as_data(path);
    ASSERT_EQ(opened.refusal, "");
    lib.emplace(std::move(opened.file), opened.look.image_size);
    lib->read_or_end_run();
  }
  Bytes upgraded() const {
    Bytes bytes = new_image;
    bytes.insert(bytes.end(), before.begin() + static_cast<std::ptrdiff_t>(old_image.size()),
                 before.end());
    return bytes;
  }
  ProgramImage image() const { return {program, static_cast<int64_t>(new_image.size())}; }
  int files_beside() const {
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      files += e.path() != path && e.path().filename() != "program";
    }
    return files;
  }
};

TEST_F(Upgrade, OnlyTheProgramChangesAndTheOldFileStaysReadable) {
  HeldFile old_file;
  ASSERT_EQ(old_file.open(path), 0);
  Notices notices;
  ASSERT_FALSE(test::end_code([&] { upgrade_or_end_run(*lib, image(), notices); }));
  EXPECT_TRUE(notices.take().empty());
  EXPECT_EQ(test::read_bytes(path), upgraded());
  EXPECT_EQ(lib->image_size(), static_cast<int64_t>(new_image.size()))
      << "the run holds the new one";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(files_beside(), 0);
  // A run that held the old file reads it as it was.
  Bytes old_bytes(before.size());
  ASSERT_TRUE(old_file.read_at(0, old_bytes.data(), old_bytes.size()));
  EXPECT_EQ(old_bytes, before);
}

TEST_F(Upgrade, TheSameProgramLeavesTheLibraryAlone) {
  Notices notices;
  ASSERT_FALSE(test::end_code([&] { upgrade_or_end_run(*lib, image(), notices); }));
  bind();
  const FileIdentity first = lib->identity();
  ASSERT_FALSE(test::end_code([&] { upgrade_or_end_run(*lib, image(), notices); }));
  EXPECT_EQ(notices.take(),
            std::vector<std::string>{"zelmor: " + lib->host_path() + ": already this program"});
  EXPECT_TRUE(lib->identity().same_file(first));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_ino), first.inode) << "not written anew";
}

// A library this version wrote (a compaction gives it a header and an
// extension) keeps them byte for byte, and they are in force after: their
// sizes and places count from the record, not from the image's size.
TEST_F(Upgrade, TheHeaderAndTheExtensionComeAlongAndHold) {
  ASSERT_FALSE(test::end_code([&] { compact_or_end_run(*lib); }));
  ASSERT_TRUE(lib->layout().header_in_force);
  before = test::read_bytes(path);
  const EntryList entries = lib->entries();
  ASSERT_TRUE(entries[1].checksum.has_value());
  Notices notices;
  ASSERT_FALSE(test::end_code([&] { upgrade_or_end_run(*lib, image(), notices); }));
  EXPECT_EQ(test::read_bytes(path), upgraded());
  bind();
  EXPECT_TRUE(lib->layout().header_in_force);
  EXPECT_EQ(lib->layout().extension_status, ExtensionStatus::kValid);
  EXPECT_EQ(lib->entries(), entries) << "checksums, real names, reading states too";
}

// A header of a later format than this program's: the library is read as
// an earlier version reads it, and not upgraded.
TEST_F(Upgrade, ALibraryOfANewerFormatIsRefused) {
  ASSERT_FALSE(test::end_code([&] { compact_or_end_run(*lib); }));
  Bytes bytes = test::read_bytes(path);
  const size_t header = old_image.size() + kRecordSize;
  bytes[header + 8] = 7;  // the format version
  const uint64_t sum = checksum64(std::span<const uint8_t>(bytes).subspan(header, 56));
  for (int i = 0; i < 8; ++i) bytes[header + 56 + i] = static_cast<uint8_t>(sum >> (8 * i));
  test::write_bytes(path, bytes);
  bind();
  EXPECT_EQ(library_format(*lib), 7u);
  Notices notices;
  std::string reason;
  try {
    upgrade_or_end_run(*lib, image(), notices);
    ADD_FAILURE() << "upgraded";
  } catch (const RunEnded& ended) {
    reason = ended.reason;
  }
  EXPECT_EQ(reason, lib->host_path() + ": made by a newer Zelmor (format 7); not upgraded");
  EXPECT_EQ(test::read_bytes(path), bytes);
  EXPECT_EQ(files_beside(), 0);
}

TEST_F(Upgrade, ALibraryTheUserMayNotWriteIsRefusedBeforeAnything) {
  chmod(path.c_str(), 0444);
  bind();
  Notices notices;
  EXPECT_TRUE(test::ends_run([&] { upgrade_or_end_run(*lib, image(), notices); },
                             ExitCode::kReadOnlyLibrary));
  EXPECT_EQ(test::read_bytes(path), before);
  EXPECT_EQ(files_beside(), 0);
}

TEST_F(Upgrade, KilledAtAnyFileOperationTheLibraryIsAsItWasOrUpgraded) {
  const Bytes after = upgraded();
  const auto run = [&] {
    OpenedLibrary opened = open_library_as_data(path);
    Container running(std::move(opened.file), opened.look.image_size);
    Notices notices;
    (void)test::end_code([&] {
      running.read_or_end_run();
      upgrade_or_end_run(running, image(), notices);
    });
  };
  const auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename() != "program") fs::remove(e.path());
    }
    test::write_bytes(path, before);
  };
  lib.reset();
  int as_before = 0, as_after = 0;
  const test::CrashPoints points = test::for_each_crash_point(fresh, run, [&](int n) {
    SCOPED_TRACE("killed at file operation " + std::to_string(n));
    const Bytes left = test::read_bytes(path);
    EXPECT_TRUE(left == before || left == after);
    fault::reset();
    bind();  // the next writer, under the writers' lock
    FileLock lock;
    lib->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
    lib->reload_or_end_run();
    EXPECT_EQ(files_beside(), 0) << "left beside the library after the next writer";
    as_before += left == before;
    as_after += left == after;
    lib.reset();
  });
  EXPECT_TRUE(points.completed);
  EXPECT_GT(as_before, 0);
  EXPECT_GT(as_after, 0);
  std::printf("upgrade crash points: %d; %d found as before, %d upgraded\n", points.deaths,
              as_before, as_after);
}

}  // namespace
}  // namespace zelmor

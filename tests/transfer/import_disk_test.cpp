// The import against a disk that really fills: a small tmpfs holding the
// container and the sources. Skipped where mounting is not
// permitted.
#include <filesystem>

#include "import_fixture.h"
#include "support/tmpfs.h"

namespace zelmor::test {
namespace {

// Runs the fixture's import with the tmpfs as the current directory.
class ImportOnTmpfs : public ImportRun {
 protected:
  void on(const ScopedTmpfs& disk) {
    std::filesystem::current_path(disk.path());
    container = disk.path() + "/zelmor";
  }
  void TearDown() override {
    std::filesystem::current_path(dir.path());
    ImportRun::TearDown();
  }
};

TEST_F(ImportOnTmpfs, FilesInTurnGiveTheSameLayoutAsOnTheOrdinaryDisk) {
  ScopedTmpfs disk(8 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  on(disk);
  const Bytes e = sample_text(700, 1), a = sample_text(2 * kBlockSize + 5, 2),
              b = sample_text(0, 3);
  make_container_with({{"E.TXT", e}});
  std::filesystem::create_directory("src");
  write_bytes("src/a.txt", a);
  write_bytes("src/b.txt", b);

  EXPECT_EQ(import({"src/*.txt"}), 0);
  expect_entries({{"E.TXT", e}, {"A.TXT", a}, {"B.TXT", b}});
  const file_record_type r = record();
  EXPECT_EQ(r[1].offset, static_cast<int32_t>(e.size() + a.size()));
  EXPECT_EQ(r[2].offset, static_cast<int32_t>(a.size()));
  EXPECT_EQ(r[3].offset, 0);
  EXPECT_EQ(bytes().size(), image.size() + kRecordSize + kLibraryFront + e.size() + a.size());
}

TEST_F(ImportOnTmpfs, NoRoomOnAFullDiskEndsTheRunAfterTheEarlierFiles) {
  ScopedTmpfs disk(2 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  on(disk);
  const Bytes e = sample_text(5000, 1), a = sample_text(200000, 2), b = sample_text(200000, 3),
              c = sample_text(700000, 4);
  make_container_with({{"E.TXT", e}});
  std::filesystem::create_directory("src");
  write_bytes("src/a.txt", a);
  write_bytes("src/b.txt", b);
  write_bytes("src/c.txt", c);  // 700000 bytes: more than is left

  EXPECT_EQ(import({"src/*.txt"}), 205);
  EXPECT_TRUE(ended);
  expect_entries({{"E.TXT", e}, {"A.TXT", a}, {"B.TXT", b}});
  EXPECT_FALSE(printed("Importing src/C.TXT"));
}

// A disk with not one byte to spare: the journal's few kilobytes cannot be
// written either. The import then answers as it would without a journal.
TEST_F(ImportOnTmpfs, OnAFullDiskOneTextEndsWithNoRoomAndNothingElse) {
  ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  on(disk);
  const Bytes e = sample_text(5000, 1);
  make_container_with({{"E.TXT", e}});
  write_bytes("a.txt", sample_text(3000, 2));
  const Bytes before = bytes();
  fill_up(disk.path());
  std::string reason;
  try {
    ExitCode pending = ExitCode::kNone;
    import_files(console, the_container(), std::vector<std::string>{"a.txt"}, pending);
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.code, 205);
    reason = end.reason;
  }
  EXPECT_EQ(reason, disk.path() + ": No space left on device");
  EXPECT_EQ(bytes(), before);
  // The file left out is named; nothing is said of a journal.
  const auto said = the_container().notices().take();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said.front(), "zelmor: A.TXT: left out (insufficient disk space)");
}

TEST_F(ImportOnTmpfs, OnAFullDiskAnImportOfExcludedFilesEndsAsUsual) {
  ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  on(disk);
  make_container_with({{"E.TXT", sample_text(5000, 1)}});
  write_bytes("tool.exe", sample_text(300, 2));
  const Bytes before = bytes();
  fill_up(disk.path());
  EXPECT_EQ(import({"tool.exe"}), 0);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(printed("Press any key to continue..."));
  EXPECT_EQ(bytes(), before);
}

TEST_F(ImportRun, AnImportThatStoresNothingWritesNoJournal) {
  put("tool.exe", sample_text(300, 2));
  put("image.dat", sample_text(300, 3));
  const Bytes before = bytes();
  // Any journal this run tried to make would fail, and so would the run.
  fault::fail_nth(fault::Op::kHostCreate, 1, EIO);
  EXPECT_EQ(import({"tool.exe", "image.dat"}), 0);
  EXPECT_EQ(bytes(), before);
}

}  // namespace
}  // namespace zelmor::test

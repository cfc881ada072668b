// Every failure of the import reached through the fault seam, on the second
// file of a run: the record written back must list the first file, and every
// entry must still read back byte for byte behind whatever the failed file
// left at the end of the container.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "import_fixture.h"
#include "platform/files/io_result.h"

namespace zelmor::test {
namespace {

using fault::Op;

// E is stored before the run; A (one block) goes in, then B (three blocks)
// fails. Operations of the run, in order, as the seam counts them (the copy
// asks for a read and a write per block of 60000 bytes; each source is
// opened once; the checksum is read back from the library a block at a
// time):
//   Open:  1 record reload; A 2 source, 3 journal's regions, 4 container,
//          5 read back; B 6 source, 7 container, 8 read back; 9 record write
//   Size:  1 reload; A 2 source, 3 container; B 4 source, 5 container
//   Seek:  1-3 reload (record, header, extension); A 4-5 regions,
//          6 container, 7 read back; B 8 container, 9 read back
//   Reserve: A 1; B 2
//   Read:  1-3 reload; A 4-5 regions, 6 copy, 7 read back; B 8-10 copy,
//          11-13 read back
//   Write: A 1 copy; B 2-4 copy; 5 extension, 6 header, 7 record
//   Close: 1 reload; A 2 regions, 3 source, 4 container, 5 read back;
//          B 6 source, 7 container, 8 read back; 9 record
struct FailureRow {
  const char* what;
  Op op;
  int nth;
  int16_t io_code;       // injected I/O result or errno (0: a short write instead)
  uint32_t short_bytes;  // bytes a short write lets through
  int16_t code;          // the run's code
  int64_t appended;      // bytes of B left at the end, belonging to no entry
  bool importing_line;   // "Importing src/B.TXT" was printed
};

const int64_t kA = 1000;
const int64_t kB = 2 * kBlockSize + 500;

const FailureRow kRows[] = {
    {"source cannot be opened", Op::kOpen, 6, io::kAccessDenied, 0, 1, 0, false},
    {"source size cannot be taken", Op::kSize, 4, io::kDiskReadError, 0, 1, 0, false},
    {"source time cannot be read", Op::kGetTime, 2, io::kInvalidHandle, 0, 1, 0, false},
    {"container cannot be opened", Op::kOpen, 7, io::kAccessDenied, 0, 1, 0, false},
    {"container size cannot be taken", Op::kSize, 5, io::kDiskReadError, 0, 1, 0, false},
    {"container cannot be positioned", Op::kSeek, 8, io::kSeekError, 0, 1, 0, false},
    {"no room for the file", Op::kReserve, 2, ENOSPC, 0, 205, 0, false},
    {"no room within the quota", Op::kReserve, 2, EDQUOT, 0, 205, 0, false},
    {"room cannot be reserved otherwise", Op::kReserve, 2, EIO, 0, 2, 0, false},
    {"first source read fails", Op::kRead, 8, io::kDiskReadError, 0, 90, 0, true},
    {"later source read fails", Op::kRead, 10, io::kDiskReadError, 0, 90, 2 * kBlockSize, true},
    {"container write fails", Op::kWrite, 3, io::kWriteProtected, 0, 90, kBlockSize, true},
    {"disk fills before a block", Op::kWrite, 3, io::kDiskWriteError, 0, 5, kBlockSize, true},
    {"write stops short mid-file", Op::kWrite, 3, 0, 1234, 5, kBlockSize + 1234, true},
    {"source cannot be closed after the copy", Op::kClose, 6, io::kInvalidHandle, 0, 1, kB, true},
    {"container cannot be closed", Op::kClose, 7, io::kInvalidHandle, 0, 90, kB, true},
    {"the stored bytes cannot be read back", Op::kRead, 12, io::kDiskReadError, 0, 1, kB, true},
};

class ImportFailure : public ImportRun, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(ImportFailure, RecordListsTheFilesBeforeTheFailure) {
  const FailureRow& row = GetParam();
  const Bytes e = sample_text(700, 1), a = sample_text(kA, 2), b = sample_text(kB, 3);
  make_container_with({{"E.TXT", e}});
  put("src/a.txt", a);
  put("src/b.txt", b);
  if (row.io_code != 0) {
    fault::fail_nth(row.op, row.nth, row.io_code);
  } else {
    fault::short_write_nth(row.nth, row.short_bytes);
  }

  EXPECT_EQ(import({"src/*.txt"}), row.code);
  EXPECT_TRUE(ended);
  expect_entries({{"E.TXT", e}, {"A.TXT", a}});
  const file_record_type r = record();
  EXPECT_EQ(r[1].offset, 700 + kA + row.appended);
  EXPECT_EQ(r[2].offset, kA + row.appended);
  EXPECT_EQ(bytes().size(), image.size() + kRecordSize + kLibraryFront + 700 + kA + row.appended);
  EXPECT_EQ(printed("Importing src/B.TXT"), row.importing_line);
  EXPECT_FALSE(printed("Press any key to continue..."));
}

INSTANTIATE_TEST_SUITE_P(SecondFile, ImportFailure, ::testing::ValuesIn(kRows),
                         [](const auto& row) {
                           std::string name = row.param.what;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(ImportRun, AFailureOnTheFirstFileWritesTheRecordUnchanged) {
  const Bytes e = sample_text(700, 1);
  make_container_with({{"E.TXT", e}});
  put("src/a.txt", sample_text(kA, 2));
  fault::short_write_nth(1, 10);  // the copy's first block

  EXPECT_EQ(import({"src/a.txt"}), 5);
  expect_entries({{"E.TXT", e}});
  EXPECT_EQ(record()[1].offset, 700 + 10);
}

// Sources are only read: one without any write permission is stored.
TEST_F(ImportRun, AReadOnlySourceIsStored) {
  const Bytes a = sample_text(kA, 2);
  put("src/a.txt", a);
  put("src/b.txt", text_bytes("b"));
  chmod(dir.file("src/b.txt").c_str(), 0444);
  EXPECT_EQ(import({"src/*.txt"}), 0);
  expect_entries({{"A.TXT", a}, {"B.TXT", text_bytes("b")}});
}

// The record is written before the key wait, so its failure comes first.
TEST_F(ImportRun, TheFinalRecordWriteReportsAFullDisk) {
  put("a.txt", text_bytes("abc"));
  // The empty library's header and extension, the copy, then the final
  // write's extension, header and record.
  fault::fail_nth(Op::kWrite, 5, io::kDiskWriteError);
  EXPECT_EQ(import({"a.txt"}), 5);
  EXPECT_FALSE(printed("Press any key to continue..."));
}

// A sparse file of 2 GiB takes no room but is too large for a 32-bit size.
TEST_F(ImportRun, AFileOfTwoGigabytesIsRefusedAfterTheFilesBeforeIt) {
  const Bytes a = sample_text(kA, 2);
  put("src/a.txt", a);
  put("src/big.txt", {});
  put("src/c.txt", text_bytes("c"));
  ASSERT_EQ(truncate(dir.file("src/big.txt").c_str(), int64_t{1} << 31), 0);

  EXPECT_EQ(import({"src/*.txt"}), 90);
  expect_entries({{"A.TXT", a}});
  EXPECT_EQ(bytes().size(), image.size() + kRecordSize + kLibraryFront + kA);
  EXPECT_TRUE(printed("Too large for the container: src/BIG.TXT"));
  EXPECT_FALSE(printed("Importing src/BIG.TXT"));
  EXPECT_EQ(
      end_reason,
      "src/BIG.TXT: too large: a library holds at most 2147483647 bytes behind its directory");
  EXPECT_EQ(
      the_container().notices().take(),
      (std::vector<std::string>{"zelmor: src/BIG.TXT: left out (the import ended here)",
                                "zelmor: src/C.TXT: left out (the import ended at src/BIG.TXT)"}));
}

TEST_F(ImportRun, AFileThatWouldPushAnOffsetPast32BitsIsRefused) {
  // E's offset is as large as it may be after taking a one-byte file.
  file_record_type rec = blank_record();
  rec[1].name.assign("E.TXT       ");
  rec[1].size = 1;
  rec[1].offset = 0x7FFFFFFF - 1;
  write_bytes(container, make_container(image, rec, text_bytes("e")));
  put("one.txt", text_bytes("1"));
  put("two.txt", text_bytes("22"));

  EXPECT_EQ(import({"one.txt", "two.txt"}), 90);
  const file_record_type r = record();
  ASSERT_EQ(count_files(r), 2);
  EXPECT_EQ(r[1].offset, 0x7FFFFFFF);
  EXPECT_EQ(r[2].offset, 1);
  EXPECT_TRUE(printed("Too large for the container: TWO.TXT"));
  EXPECT_EQ(end_reason,
            "TWO.TXT: too large: a library holds at most 2147483647 bytes behind its directory");
}

}  // namespace
}  // namespace zelmor::test

// DosFile on real files in a private directory: open, create, read, write,
// seek, size, close, erase and the file time, with the codes DOS gives.
#include "platform/files/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_time.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

// Drives DosFile bindings against real files and checks three things: the code each call returns,
// the values it hands back, and what is left on disk. DOS names go in through the binding, while
// test::read_bytes and access look at the host's files, so a fault in one view shows in the other.
// The tests mix relative names with dir.file(), so they rely on the private directory being the
// working directory. Most follow one life of a binding: Rewrite or Reset, then transfers, then
// Close.
class DosFileTest : public ::testing::Test {
 protected:
  // Faults are armed through free functions, not through the fixture, so they are cleared here to
  // keep them from spilling into the next test in the process.
  void TearDown() override { fault::reset(); }
  test::TempDir dir;
};

TEST_F(DosFileTest, RewriteWriteSeekReadRoundTrip) {
  DosFile f("NEW.TXT");
  ASSERT_EQ(f.Rewrite(), 0);
  const Bytes data = test::text_bytes("hello, world");
  uint32_t written = 0;
  ASSERT_EQ(f.BlockWrite(data.data(), static_cast<uint32_t>(data.size()), &written), 0);
  EXPECT_EQ(written, data.size());
  int64_t size = 0;
  ASSERT_EQ(f.FileSize(size), 0);
  EXPECT_EQ(size, 12);
  // Offset 7 is the "w" of the 12 bytes, so 5 remain. The read asks for 32 and still answers 0,
  // because the caller takes the count.
  ASSERT_EQ(f.Seek(7), 0);
  uint8_t buffer[32] = {};
  uint32_t got = 0;
  ASSERT_EQ(f.BlockRead(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "world");
  // At the end of the file the counted form answers 0 with a count of zero; end of file is no
  // error here.
  ASSERT_EQ(f.BlockRead(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(f.Seek(0), 0);
  EXPECT_EQ(f.BlockRead(buffer, 12), 0) << "without a count, exactly count bytes";
  // From offset 8 only the 4 bytes "orld" remain, one fewer than the 5 asked for.
  ASSERT_EQ(f.Seek(8), 0);
  EXPECT_EQ(f.BlockRead(buffer, 5), io::kDiskReadError) << "without a count, short is failure 100";
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(test::read_bytes(dir.file("NEW.TXT")), data);
}

TEST_F(DosFileTest, ResetOpensForReadingAndWritingAtTheStart) {
  test::write_bytes(dir.file("data.bin"), test::text_bytes("abcdef"));
  DosFile f("DATA.BIN");
  ASSERT_EQ(f.Reset(), 0);
  const Bytes patch = test::text_bytes("XY");
  // Two bytes over a file of six: "cdef" must survive, which shows that Reset does not truncate.
  ASSERT_EQ(f.BlockWrite(patch.data(), 2), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(test::read_bytes(dir.file("data.bin")), test::text_bytes("XYcdef"));
}

TEST_F(DosFileTest, RewriteEmptiesTheFileTheNameStandsFor) {
  test::write_bytes(dir.file("Report.txt"), test::text_bytes("old contents"));
  DosFile f("REPORT.TXT");
  ASSERT_EQ(f.Rewrite(), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_TRUE(test::read_bytes(dir.file("Report.txt")).empty());
  EXPECT_EQ(access("REPORT.TXT", F_OK), -1) << "no second file beside the first";
}

TEST_F(DosFileTest, RewriteCreatesTheNameAsSpelt) {
  DosFile f("Mixed.Txt");
  ASSERT_EQ(f.Rewrite(), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(access("Mixed.Txt", F_OK), 0);
  DosFile again("MIXED.TXT");
  EXPECT_EQ(again.Reset(), 0);
}

TEST_F(DosFileTest, OpenFailures) {
  mkdir("folder", 0755);
  mkfifo("pipe", 0644);
  symlink("gone", "dangling");
  struct Case {
    const char* name;
    int16_t reset;
    int16_t rewrite;
  };
  // Reset and then Rewrite run on the same binding, so a failed Reset must leave it fit for a
  // Rewrite. Only MISSING.TXT differs between the columns, because a missing file can be created
  // while a missing directory cannot.
  const Case cases[] = {
      {"MISSING.TXT", io::kFileNotFound, io::kOk},
      {"NODIR\\X.TXT", io::kPathNotFound, io::kPathNotFound},
      {"C:\\X.TXT", io::kPathNotFound, io::kPathNotFound},
      {"FOLDER", io::kAccessDenied, io::kAccessDenied},
      {"pipe", io::kAccessDenied, io::kAccessDenied},  // never blocks waiting for a writer
      {"dangling", io::kAccessDenied, io::kAccessDenied},
      {"*.TXT", io::kFileNotFound, io::kFileNotFound},
      {"", io::kFileNotFound, io::kFileNotFound},
  };
  for (const auto& c : cases) {
    DosFile f(c.name);
    EXPECT_EQ(f.Reset(), c.reset) << c.name;
    EXPECT_EQ(f.is_open(), c.reset == 0) << c.name;
    EXPECT_EQ(f.Rewrite(), c.rewrite) << c.name;
    f.CloseUnwritten();  // open or not, as the case has it
    // Rewrite creates the name as spelt, so the DOS name also serves as the host name here.
    if (c.rewrite == 0) unlink(c.name);
  }
  EXPECT_EQ(access("gone", F_OK), -1) << "nothing created through a dangling link";
}

// DOS's read-only attribute is "no write bit"; it holds for the superuser
// too, so the program behaves the same wherever it runs.
TEST_F(DosFileTest, AFileWithoutWriteBitsIsReadOnlyForEveryone) {
  test::write_bytes(dir.file("locked.txt"), test::text_bytes("keep"));
  chmod("locked.txt", 0444);
  DosFile f("LOCKED.TXT");
  EXPECT_EQ(f.Reset(), io::kAccessDenied);
  // The refusal has to come before any truncation; the contents check at the end would otherwise
  // find an empty file.
  EXPECT_EQ(f.Rewrite(), io::kAccessDenied);
  EXPECT_EQ(f.Erase(), io::kAccessDenied);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(test::read_bytes(dir.file("locked.txt")), test::text_bytes("keep"));
}

TEST_F(DosFileTest, ResetAndRewriteCloseAnOpenBindingFirst) {
  test::write_bytes(dir.file("a.txt"), test::text_bytes("a"));
  DosFile f("A.TXT");
  ASSERT_EQ(f.Reset(), 0);
  const int first = f.native_handle();
  ASSERT_EQ(f.Reset(), 0);
  ASSERT_EQ(f.Rewrite(), 0);
  ASSERT_EQ(f.Close(), 0);
  // A later open may reuse this number, but the last Close frees it again. F_GETFD therefore fails
  // only if none of the opens left the descriptor behind.
  EXPECT_EQ(fcntl(first, F_GETFD), -1) << "the first descriptor was released";
}

TEST_F(DosFileTest, SeekPastTheEndThenWriteLeavesAGap) {
  DosFile f("GAP.BIN");
  ASSERT_EQ(f.Rewrite(), 0);
  // An unsigned 32-bit offset ends at 4,294,967,295, so a truncated seek would land elsewhere and
  // the size below would not be 5,000,000,001.
  ASSERT_EQ(f.Seek(int64_t{5'000'000'000}), 0);  // beyond 32 bits
  const uint8_t byte = 7;
  ASSERT_EQ(f.BlockWrite(&byte, 1), 0);
  int64_t size = 0;
  ASSERT_EQ(f.FileSize(size), 0);
  EXPECT_EQ(size, int64_t{5'000'000'001});
  EXPECT_EQ(f.Seek(-1), io::kSeekError);
  ASSERT_EQ(f.Close(), 0);
}

TEST_F(DosFileTest, EraseDeletesTheFileTheNameStandsFor) {
  test::write_bytes(dir.file("long file name.txt"), test::text_bytes("x"));
  // The alias is built from the host name: blanks dropped, six letters kept, then ~1, so "long
  // file name.txt" answers to LONGFI~1.TXT.
  DosFile f("LONGFI~1.TXT");
  EXPECT_EQ(f.Erase(), 0);
  EXPECT_EQ(access("long file name.txt", F_OK), -1);
  EXPECT_EQ(f.Erase(), io::kFileNotFound);
}

TEST_F(DosFileTest, FileTimeRoundTripsThroughTheOpenFile) {
  DosFile f("STAMP.TXT");
  ASSERT_EQ(f.Rewrite(), 0);
  // The seconds are even on purpose: the packed form counts in steps of two, so 31 would come back
  // as 30.
  const int32_t packed = PackTime({1994, 7, 15, 13, 45, 30});
  ASSERT_EQ(f.SetFTime(packed), 0);
  int32_t got = 0;
  ASSERT_EQ(f.GetFTime(got), 0);
  EXPECT_EQ(got, packed);
  ASSERT_EQ(f.Close(), 0);
  ASSERT_EQ(f.Reset(), 0);
  ASSERT_EQ(f.GetFTime(got), 0);
  EXPECT_EQ(got, packed) << "the time outlives the close";
  ASSERT_EQ(f.Close(), 0);
  // The file time calls answer a closed binding with kInvalidHandle, unlike the reads, writes and
  // seeks, which answer kFileNotOpen.
  EXPECT_EQ(f.GetFTime(got), io::kInvalidHandle);
  EXPECT_EQ(f.SetFTime(packed), io::kInvalidHandle);
}

TEST_F(DosFileTest, ClosedBindingAnswers103) {
  DosFile f("X.TXT");
  uint8_t b = 0;
  uint32_t n = 0;
  EXPECT_EQ(f.Close(), io::kFileNotOpen);
  EXPECT_EQ(f.BlockRead(&b, 1, n), io::kFileNotOpen);
  EXPECT_EQ(f.BlockWrite(&b, 1), io::kFileNotOpen);
  EXPECT_EQ(f.Seek(0), io::kFileNotOpen);
  int64_t size = 0;
  EXPECT_EQ(f.FileSize(size), io::kFileNotOpen);
  // The earlier failures must not spoil the binding: it still opens, closes once, and answers the
  // second Close as a closed one.
  ASSERT_EQ(f.Rewrite(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), io::kFileNotOpen);
}

}  // namespace
}  // namespace zelmor

// DosFile::CopyTo: byte-exact copies from and to any position, through every
// path the kernel may force (copy_file_range, sendfile, the plain loop) and
// through every failure the seam can inject, on a real tmpfs when it fills.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using fault::Op;
using test::Bytes;

constexpr uint32_t kUnit = 60000;

class FileCopy : public ::testing::Test {
 protected:
  test::TempDir dir;
  DosFile source{"SRC.TXT"};
  DosFile target{"DST.TXT"};

  void SetUp() override { fault::reset(); }
  void TearDown() override { fault::reset(); }

  // SRC.TXT holds `data`; DST.TXT holds `head` and is positioned behind it.
  void open_both(const Bytes& data, const Bytes& head = {}) {
    test::write_bytes("SRC.TXT", data);
    test::write_bytes("DST.TXT", head);
    ASSERT_EQ(source.Reset(OpenMode::kRead), io::kOk);
    ASSERT_EQ(target.Reset(), io::kOk);
    ASSERT_EQ(target.Seek(static_cast<int64_t>(head.size())), io::kOk);
  }
  Bytes result() {
    EXPECT_EQ(source.Close(), io::kOk);
    EXPECT_EQ(target.Close(), io::kOk);
    return test::read_bytes("DST.TXT");
  }
};

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every way the kernel may refuse or cut a copy short ends in the same bytes,
// from the start of a file (the kernel's copy) and from behind a short head
// (the loop's, taken at once off page boundaries).
TEST_F(FileCopy, EveryPathCopiesTheSameBytes) {
  const struct {
    const char* path;
    int first_error;   // the first kernel call fails with this (0: none)
    int second_error;  // and the second with this
    uint64_t short_copy;
  } rows[] = {
      {"copy_file_range", 0, 0, 0},
      {"sendfile after EXDEV", EXDEV, 0, 0},
      {"sendfile after ENOSYS", ENOSYS, 0, 0},
      {"sendfile after EOPNOTSUPP", EOPNOTSUPP, 0, 0},
      {"loop after EXDEV, then EINVAL", EXDEV, EINVAL, 0},
      {"loop after another failure midway", EIO, 0, 0},
      {"a short kernel copy goes on", 0, 0, 12345},
  };
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{kUnit}, size_t{kUnit + 1}, size_t{(17u << 20) + 7}}) {
    const Bytes data = test::sample_text(size, static_cast<uint32_t>(size));
    for (const Bytes& head : {Bytes{}, test::text_bytes("head")}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + ", " + std::to_string(size) + " bytes behind " +
                     std::to_string(head.size()));
        open_both(data, head);
        if (row.first_error) {
          fault::fail_nth(Op::kKernelCopy, 1, static_cast<int16_t>(row.first_error));
        }
        if (row.second_error) {
          fault::fail_nth(Op::kKernelCopy, 2, static_cast<int16_t>(row.second_error));
        }
        if (row.short_copy) fault::short_kernel_copy_nth(1, row.short_copy);
        const DosFile::Copied copied = source.CopyTo(target, static_cast<int64_t>(size), kUnit);
        EXPECT_EQ(copied.code, io::kOk);
        EXPECT_EQ(copied.bytes, static_cast<int64_t>(size));
        EXPECT_EQ(result(), joined(head, data));
        fault::reset();
      }
    }
  }
}

TEST_F(FileCopy, StartsAtTheSourcesPositionAndStopsAtItsEnd) {
  const Bytes data = test::sample_text(3 * kUnit);
  open_both(data);
  ASSERT_EQ(source.Seek(kUnit), io::kOk);
  const DosFile::Copied copied = source.CopyTo(target, 5 * kUnit, kUnit);
  EXPECT_EQ(copied.code, io::kOk);
  EXPECT_EQ(copied.bytes, 2 * kUnit);
  EXPECT_EQ(result(), Bytes(data.begin() + kUnit, data.end()));
}

// The seam is asked unit by unit, as a loop of block reads and writes would
// ask it: a failure at the third unit copies the two before it.
TEST_F(FileCopy, InjectedFailuresStopBehindTheUnitsBeforeThem) {
  const struct {
    const char* what;
    Op op;  // Read or Write (Write with code 0: a short write of 100)
    int16_t code;
    bool target_failed;
    int16_t result;
    int64_t bytes;
  } rows[] = {
      {"read fails", Op::kRead, io::kDiskReadError, false, io::kDiskReadError, 2 * kUnit},
      {"write fails", Op::kWrite, io::kWriteProtected, true, io::kWriteProtected, 2 * kUnit},
      {"disk full", Op::kWrite, io::kDiskWriteError, true, io::kDiskWriteError, 2 * kUnit},
      {"short write", Op::kWrite, 0, true, io::kDiskWriteError, 2 * kUnit + 100},
  };
  const Bytes data = test::sample_text(4 * kUnit);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    open_both(data);
    if (row.code) {
      fault::fail_nth(row.op, 3, row.code);
    } else {
      fault::short_write_nth(3, 100);
    }
    const DosFile::Copied copied = source.CopyTo(target, 4 * kUnit, kUnit);
    EXPECT_EQ(copied.code, row.result);
    EXPECT_EQ(copied.target_failed, row.target_failed);
    EXPECT_EQ(copied.bytes, row.bytes);
    const DosFile& failed = row.target_failed ? target : source;
    EXPECT_FALSE(failed.last_failure().empty());
    EXPECT_EQ(result(), Bytes(data.begin(), data.begin() + row.bytes));
    fault::reset();
  }
}

TEST_F(FileCopy, ATargetOpenForReadingOnlyTakesNothing) {
  test::write_bytes("SRC.TXT", test::text_bytes("abc"));
  test::write_bytes("DST.TXT", {});
  ASSERT_EQ(source.Reset(OpenMode::kRead), io::kOk);
  ASSERT_EQ(target.Reset(OpenMode::kRead), io::kOk);
  const DosFile::Copied copied = source.CopyTo(target, 3, kUnit);
  EXPECT_EQ(copied.code, io::kAccessDenied);
  EXPECT_TRUE(copied.target_failed);
  EXPECT_EQ(copied.bytes, 0);
}

// A disk that fills midway: the kernel's failure is told by the loop, which
// names the target and counts what reached it.
TEST_F(FileCopy, ADiskFillingMidwayIsADiskWriteErrorOfTheTarget) {
  const Bytes data = test::sample_text(3 << 20);
  test::write_bytes("SRC.TXT", data);
  ASSERT_EQ(source.Reset(OpenMode::kRead), io::kOk);
  test::ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  DosFile out(disk.path() + "/OUT.TXT");
  ASSERT_EQ(out.Rewrite(), io::kOk);
  const DosFile::Copied copied = source.CopyTo(out, static_cast<int64_t>(data.size()), kUnit);
  EXPECT_EQ(copied.code, io::kDiskWriteError);
  EXPECT_TRUE(copied.target_failed);
  EXPECT_EQ(out.last_failure().error, ENOSPC);
  EXPECT_EQ(out.Close(), io::kOk);
  EXPECT_GT(copied.bytes, 0);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(disk.path() + "/OUT.TXT")), copied.bytes);
}

}  // namespace
}  // namespace zelmor

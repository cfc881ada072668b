// Room on disk reserved in the file about to be written: what a reservation
// leaves of the file, how a full disk and other failures are reported (through
// the fault seam and on a real tmpfs), and the fall-back for file systems
// without an allocation call.
#include "store/disk_room.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;
using fault::Op;

class DiskRoom : public ::testing::Test {
 protected:
  TempDir dir;
  DosFile file{"OUT.TXT"};

  void SetUp() override { fault::reset(); }
  void TearDown() override {
    file.CloseGivenUp();  // open or not, as the test left it
    fault::reset();
  }

  void open_with(const Bytes& bytes) {
    write_bytes("OUT.TXT", bytes);
    ASSERT_EQ(file.Reset(), io::kOk);
  }
  int16_t reserve(int64_t bytes) {
    const auto code = reserve_disk_room(file, bytes);
    return code ? code_value(*code) : 0;
  }
};

// Whether the room comes from the allocation call or from zeros written and
// cut off again, the file keeps its size, bytes and position.
TEST_F(DiskRoom, LeavesTheFileAsItWas) {
  const Bytes old = text_bytes("already here");
  for (const int injected : {0, EOPNOTSUPP, ENOSYS}) {
    SCOPED_TRACE(injected);
    open_with(old);
    ASSERT_EQ(file.Seek(3), io::kOk);
    if (injected) fault::fail_nth(Op::kReserve, 1, static_cast<int16_t>(injected));
    EXPECT_EQ(reserve(3 << 20), 0);
    EXPECT_EQ(fs::file_size("OUT.TXT"), old.size());
    const uint8_t x = 'X';
    ASSERT_EQ(file.BlockWrite(&x, 1), io::kOk);  // lands at the position it had
    ASSERT_EQ(file.Close(), io::kOk);
    Bytes expected = old;
    expected[3] = 'X';
    EXPECT_EQ(read_bytes("OUT.TXT"), expected);
  }
}

TEST_F(DiskRoom, FailuresGiveTheRunsCodeAndTheirReason) {
  const struct {
    int error;
    int16_t code;
  } rows[] = {{ENOSPC, 205}, {EDQUOT, 205}, {EIO, 2}, {EFBIG, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    open_with(text_bytes("x"));
    fault::fail_nth(Op::kReserve, 1, static_cast<int16_t>(row.error));
    EXPECT_EQ(reserve(1000), row.code);
    EXPECT_EQ(file.last_failure().error, row.error);
    EXPECT_EQ(fs::file_size("OUT.TXT"), 1u);
  }
}

TEST_F(DiskRoom, RequireEndsTheRunWithTheCode) {
  open_with(text_bytes("x"));
  fault::fail_nth(Op::kReserve, 1, ENOSPC);
  EXPECT_TRUE(
      ends_run([&] { reserve_disk_room_or_end_run(file, 10); }, ExitCode::kInsufficientDiskSpace));
  EXPECT_FALSE(ends_run([&] { reserve_disk_room_or_end_run(file, 10); }));
}

TEST_F(DiskRoom, AFileOpenForReadingOnlyReservesNothing) {
  write_bytes("OUT.TXT", text_bytes("x"));
  ASSERT_EQ(file.Reset(OpenMode::kRead), io::kOk);
  EXPECT_EQ(reserve(10), 2);
}

class DiskRoomOnTmpfs : public DiskRoom {
 protected:
  void TearDown() override {
    file.CloseGivenUp();  // open or not, as the test left it
    fs::current_path(dir.path());
    DiskRoom::TearDown();
  }
};

// Both ways of reserving find a full disk; what fits, fits.
TEST_F(DiskRoomOnTmpfs, AFullDiskIsInsufficientDiskSpace) {
  for (const int injected : {0, EOPNOTSUPP}) {
    SCOPED_TRACE(injected);
    ScopedTmpfs disk(8 << 20);
    if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    fs::current_path(disk.path());
    open_with(text_bytes("x"));
    if (injected) fault::fail_nth(Op::kReserve, 1, static_cast<int16_t>(injected));
    EXPECT_EQ(reserve(6 << 20), 0);
    if (injected) fault::fail_nth(Op::kReserve, 1, static_cast<int16_t>(injected));
    EXPECT_EQ(reserve(9 << 20), 205);
    EXPECT_EQ(fs::file_size("OUT.TXT"), 1u);
    EXPECT_EQ(file.Close(), io::kOk);
    fs::current_path(dir.path());
  }
}

}  // namespace
}  // namespace zelmor::test

// The fault seam: the n-th call of an operation fails with the armed code and
// does nothing, a short write stops where it was told, and every other call
// behaves normally.
#include "platform/process/fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

// Arms faults by operation and call number, then checks the counters directly through take() and
// again through real DosFile calls on a ten-digit file. The armed faults and the operation count
// are shared state that outlives any DosFile, so tests start from a reset and the fixture resets
// again at the end. Arming has to come before the call meant to fail, because counting starts
// there. A fault that has fired is spent, which lets a test repeat the call and see it succeed.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fault::reset();
    test::write_bytes(dir.file("DATA.BIN"), test::text_bytes("0123456789"));
  }
  void TearDown() override { fault::reset(); }
  test::TempDir dir;
};

TEST(FaultCounter, CountsFromArmingAndFiresOnce) {
  fault::reset();
  fault::fail_nth(fault::Op::kRead, 3, 90);
  EXPECT_EQ(fault::take(fault::Op::kRead), 0);
  EXPECT_EQ(fault::take(fault::Op::kWrite), 0) << "other operations do not count";
  EXPECT_EQ(fault::take(fault::Op::kRead), 0);
  EXPECT_EQ(fault::take(fault::Op::kRead), 90);
  EXPECT_EQ(fault::take(fault::Op::kRead), 0);
  fault::fail_nth(fault::Op::kSeek, 1, 5);
  fault::fail_nth(fault::Op::kSeek, 2, 6);
  EXPECT_EQ(fault::take(fault::Op::kSeek), 5);
  EXPECT_EQ(fault::take(fault::Op::kSeek), 6);
  fault::fail_nth(fault::Op::kClose, 1, 2);
  fault::reset();
  EXPECT_EQ(fault::take(fault::Op::kClose), 0);
}

// A crash point counts operations of every kind together and kills the
// process at its call, before the call does anything: the third operation
// here is the second write, so only the first reaches the file.
TEST_F(FaultTest, ACrashPointKillsTheProcessAtItsOperation) {
  const pid_t pid = fork();
  if (pid == 0) {
    fault::die_at_operation(3);
    DosFile f("DATA.BIN");
    // Only the count of operations matters here, not their results.
    static_cast<void>(f.Reset());                                                // 1
    static_cast<void>(f.BlockWrite(reinterpret_cast<const uint8_t*>("ab"), 2));  // 2
    static_cast<void>(f.BlockWrite(reinterpret_cast<const uint8_t*>("cd"), 2));  // 3: dies
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(test::read_bytes(dir.file("DATA.BIN")), test::text_bytes("ab23456789"));

  fault::die_at_operation(5);
  EXPECT_EQ(fault::take(fault::Op::kSeek), 0);
  EXPECT_EQ(fault::take(fault::Op::kHostWrite), 0);
  EXPECT_EQ(fault::operations_seen(), 2) << "both families count";
  fault::reset();
  EXPECT_EQ(fault::operations_seen(), 0);
}

// Each operation fails on its armed call with the code given, and the call
// changes nothing on disk.
TEST_F(FaultTest, EachOperationFailsOnItsArmedCall) {
  struct Case {
    fault::Op op;
    const char* label;
  };
  const Case cases[] = {
      {fault::Op::kOpen, "open"},       {fault::Op::kCreate, "create"},
      {fault::Op::kRead, "read"},       {fault::Op::kWrite, "write"},
      {fault::Op::kSeek, "seek"},       {fault::Op::kSize, "size"},
      {fault::Op::kClose, "close"},     {fault::Op::kErase, "erase"},
      {fault::Op::kGetTime, "gettime"}, {fault::Op::kSetTime, "settime"},
  };
  const int16_t code = 77;
  for (const auto& c : cases) {
    fault::reset();
    fault::fail_nth(c.op, 1, code);
    DosFile f("DATA.BIN");
    uint8_t buffer[4] = {'a', 'b', 'c', 'd'};
    uint32_t n = 0;
    int64_t size = 0;
    int32_t packed = 0;
    const bool reset_fails = c.op == fault::Op::kOpen;
    EXPECT_EQ(f.Reset(), reset_fails ? code : 0) << c.label;
    if (reset_fails) {
      EXPECT_FALSE(f.is_open());
      continue;
    }
    int16_t got = 0;
    switch (c.op) {
      case fault::Op::kCreate:
        got = f.Rewrite();
        break;
      case fault::Op::kRead:
        got = f.BlockRead(buffer, 4, n);
        break;
      case fault::Op::kWrite:
        got = f.BlockWrite(buffer, 4, &n);
        break;
      case fault::Op::kSeek:
        got = f.Seek(3);
        break;
      case fault::Op::kSize:
        got = f.FileSize(size);
        break;
      case fault::Op::kClose:
        got = f.Close();
        break;
      case fault::Op::kErase:
        got = f.Erase();
        break;
      case fault::Op::kGetTime:
        got = f.GetFTime(packed);
        break;
      case fault::Op::kSetTime:
        got = f.SetFTime(0);
        break;
      default:
        break;
    }
    EXPECT_EQ(got, code) << c.label;
    EXPECT_EQ(n, 0u) << c.label;
    f.CloseGivenUp();  // an injected close failure leaves it open: closed again here
    EXPECT_EQ(test::read_bytes(dir.file("DATA.BIN")), test::text_bytes("0123456789")) << c.label;
  }
}

TEST_F(FaultTest, ShortWriteReportsWhatReachedTheFile) {
  DosFile f("OUT.BIN");
  ASSERT_EQ(f.Rewrite(), 0);
  const Bytes data = test::text_bytes("abcdefghij");
  // Of three ten-byte writes only the second is cut, after 3 bytes. The third carries on right
  // behind them, giving 10 + 3 + 10 = 23 bytes.
  fault::short_write_nth(2, 3);
  uint32_t written = 0;
  ASSERT_EQ(f.BlockWrite(data.data(), 10, &written), 0);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(f.BlockWrite(data.data(), 10, &written), io::kDiskWriteError);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(f.BlockWrite(data.data(), 10, &written), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(test::read_bytes(dir.file("OUT.BIN")), test::text_bytes("abcdefghijabcabcdefghij"));
}

TEST_F(FaultTest, AFailedWriteStillCountsTowardsAShortOne) {
  DosFile f("OUT.BIN");
  ASSERT_EQ(f.Rewrite(), 0);
  const uint8_t data[4] = {1, 2, 3, 4};
  fault::fail_nth(fault::Op::kWrite, 1, 101);
  fault::short_write_nth(2, 1);
  uint32_t written = 9;
  EXPECT_EQ(f.BlockWrite(data, 4, &written), 101);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(f.BlockWrite(data, 4, &written), io::kDiskWriteError);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(f.Close(), io::kOk);
}

TEST_F(FaultTest, AnInjectedCloseFailureLeavesTheBindingOpen) {
  DosFile f("DATA.BIN");
  ASSERT_EQ(f.Reset(), 0);
  fault::fail_nth(fault::Op::kClose, 1, 2);
  EXPECT_EQ(f.Close(), 2);
  EXPECT_TRUE(f.is_open());
  EXPECT_EQ(f.Close(), 0);
}

}  // namespace
}  // namespace zelmor

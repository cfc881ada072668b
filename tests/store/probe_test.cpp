// The disk-space probe: how many blocks it asks for, which scratch name it
// takes, what it leaves behind, and how it reports a full disk, through the
// fault seam and on a real tmpfs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "store/disk_probe.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;
using fault::Op;

constexpr const char* kFirst = "chvtxlo.x1r";
constexpr const char* kSecond = "chrqpnv.x2r";

class Probe : public ::testing::Test {
 protected:
  TempDir dir;
  CopyBuffer buffer;
  bool ended = false;   // the probe ended the run itself (it never should)
  int16_t err_msg = 0;  // the code the probe asks its caller to end with

  void SetUp() override {
    fault::reset();
    buffer.allocate();
  }
  void TearDown() override { fault::reset(); }

  bool probe(int32_t size) {
    std::optional<ExitCode> failure;
    ended = end_code([&] { failure = probe_disk_space(buffer, size); }).has_value();
    err_msg = failure ? code_value(*failure) : 0;
    return !failure;
  }
};

TEST_F(Probe, AsksForOneBlockMoreThanTheSizeNeeds) {
  const struct {
    int32_t size;
    int blocks;
  } rows[] = {{0, 1}, {1, 1}, {59999, 1}, {44226, 1}, {60000, 2}, {119999, 2}, {120000, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    // A block beyond those asked for never comes; the last one asked for does.
    fault::fail_nth(Op::Write, row.blocks + 1, io::kDiskWriteError);
    EXPECT_TRUE(probe(row.size));
    fault::reset();
    fault::fail_nth(Op::Write, row.blocks, io::kDiskWriteError);
    EXPECT_FALSE(probe(row.size));
    EXPECT_EQ(err_msg, 205);
    fault::reset();
  }
}

// Small probes are written, large ones allocated; both are whole blocks.
TEST_F(Probe, TheScratchFileHoldsTheBlocksAskedFor) {
  for (int32_t size : {0, 60000, 1000000, 5000000, 50000000}) {
    SCOPED_TRACE(size);
    fault::fail_nth(Op::Erase, 1, io::kAccessDenied);  // keep it to measure it
    EXPECT_TRUE(probe(size));
    EXPECT_EQ(fs::file_size(kFirst), (size / kBufferSize + 1) * uintmax_t{kBufferSize});
    fs::remove(kFirst);
    fault::reset();
  }
}

TEST_F(Probe, LeavesNoScratchFileBehind) {
  for (int32_t size : {0, 60000, 1000000, 20000000}) {
    EXPECT_TRUE(probe(size));
    EXPECT_FALSE(fs::exists(kFirst));
    EXPECT_FALSE(fs::exists(kSecond));
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Probe, WriteFailuresReturnFalseAndRemoveTheScratchFile) {
  const struct {
    int16_t io_code;
    uint32_t short_bytes;  // when io_code is 0: a short write
    int16_t code;
  } rows[] = {{io::kDiskWriteError, 0, 205},
              {0, 1000, 205},
              {io::kWriteProtected, 0, 2},
              {io::kAccessDenied, 0, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    if (row.io_code) {
      fault::fail_nth(Op::Write, 2, row.io_code);
    } else {
      fault::short_write_nth(2, row.short_bytes);
    }
    EXPECT_FALSE(probe(100000));
    EXPECT_FALSE(ended);
    EXPECT_EQ(err_msg, row.code);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    fault::reset();
  }
}

TEST_F(Probe, AScratchFileThatCannotBeCreatedEndsTheRunWithCode2) {
  fault::fail_nth(Op::Create, 1, io::kWriteProtected);
  EXPECT_TRUE(ends_run([&] { require_disk_space(buffer, 10); }, ExitCode::kWriteError));
}

TEST_F(Probe, TheProbeLeavesTheEndingToItsCaller) {
  fault::fail_nth(Op::Create, 1, io::kWriteProtected);
  EXPECT_FALSE(probe(10));
  EXPECT_FALSE(ended);
  EXPECT_EQ(err_msg, 2);
}

// Which scratch name the probe takes; existing files are never changed.
TEST_F(Probe, ExistingFilesOfEitherNameAreLeftAlone) {
  struct Row {
    const char* what;
    bool first, first_read_only, second;
    bool passes;
    const char* scratch;  // the name it used (seen when its erase fails)
  };
  const Row rows[] = {
      {"none", false, false, false, true, kFirst},
      {"writable first", true, false, false, true, kSecond},
      {"second only", false, false, true, true, kFirst},
      {"both", true, false, true, false, nullptr},
      {"read-only first", true, true, false, false, nullptr},
  };
  const Bytes mine = text_bytes("the user's own file");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir fresh;
    if (row.first) write_bytes(kFirst, mine);
    if (row.first_read_only) chmod(kFirst, 0444);
    if (row.second) write_bytes(kSecond, mine);
    fault::fail_nth(Op::Erase, 1, io::kAccessDenied);  // keep the scratch file to see its name

    EXPECT_EQ(probe(70000), row.passes);
    EXPECT_FALSE(ended);  // no probe file: the caller ends the run with 2
    if (!row.passes) {
      EXPECT_EQ(err_msg, 2);
    }
    if (row.first) {
      EXPECT_EQ(read_bytes(kFirst), mine);
    }
    if (row.second) {
      EXPECT_EQ(read_bytes(kSecond), mine);
    }
    if (row.scratch) {
      EXPECT_EQ(fs::file_size(row.scratch), 2 * kBufferSize);
    }
    if (!row.first && !row.scratch) {
      EXPECT_FALSE(fs::exists(kFirst));
    }
    if (!row.second && row.scratch != kSecond) {
      EXPECT_FALSE(fs::exists(kSecond));
    }
    fault::reset();
  }
}

class ProbeOnTmpfs : public Probe {
 protected:
  void TearDown() override {
    fs::current_path(dir.path());
    Probe::TearDown();
  }
};

TEST_F(ProbeOnTmpfs, AFullDiskIsInsufficientDiskSpace) {
  ScopedTmpfs disk(256 << 10);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  fs::current_path(disk.path());

  EXPECT_TRUE(probe(3 * kBufferSize - 1));  // 180000 bytes fit
  EXPECT_FALSE(probe(4 * kBufferSize));     // 300000 do not
  EXPECT_FALSE(ended);
  EXPECT_EQ(err_msg, 205);
  EXPECT_TRUE(fs::is_empty(disk.path()));
  EXPECT_TRUE(probe(0));  // the room came back
}

TEST_F(ProbeOnTmpfs, ALargeProbeOnAFullDiskIsInsufficientDiskSpace) {
  ScopedTmpfs disk(8 << 20);
  if (!disk.available()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  fs::current_path(disk.path());

  EXPECT_TRUE(probe(6 << 20));
  EXPECT_FALSE(probe(9 << 20));
  EXPECT_EQ(err_msg, 205);
  EXPECT_TRUE(fs::is_empty(disk.path()));
}

}  // namespace
}  // namespace zelmor::test

// Every failure row of the export through the fault seam, damaged entries
// from a crafted record, and failures met for real. Whatever fails, a file
// that was already on disk stays exactly as it was and nothing else is left.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export_fixture.h"
#include "platform/files/io_result.h"

namespace zelmor::test {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

const Bytes kOld = text_bytes("the user's own file");

// One entry A.TXT over an existing A.TXT. The calls the run makes, in order:
// the temporary output is created and its room reserved; the existence of
// A.TXT was told by the look-up; the container is opened and positioned;
// the copy reads and writes one block; the output is stamped and closed
// (close 1); at the end the container is closed (close 2).
struct FaultRow {
  const char* name;
  fault::Op op;
  int nth;
  int16_t code;
  int16_t ended_with;
  bool announced;  // " already on disk" was written before the failure
};

class ExportFaultTest : public ExportTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(ExportFaultTest, EndsWithTheRowsCodeAndLeavesTheOldFile) {
  const FaultRow row = GetParam();
  store({stored("A.TXT", sample_text(1000))});
  write_bytes("A.TXT", kOld);
  fault::fail_nth(row.op, row.nth, row.code);
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, row.ended_with);
  EXPECT_NE(end_reason, "") << "a failure says which file and why";
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
  EXPECT_EQ(lines(), row.announced ? Lines{"A.TXT already on disk"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportFaultTest,
    ::testing::Values(
        FaultRow{"NoRoom", fault::Op::kReserve, 1, ENOSPC, 205, false},
        FaultRow{"RoomCannotBeReservedOtherwise", fault::Op::kReserve, 1, EIO, 2, false},
        FaultRow{"OutputCannotBeCreated", fault::Op::kCreate, 1, io::kAccessDenied, 2, true},
        FaultRow{"ContainerCannotBeOpened", fault::Op::kOpen, 1, io::kFileNotFound, 1, true},
        FaultRow{"PositioningFails", fault::Op::kSeek, 1, io::kSeekError, 1, true},
        FaultRow{"BlockReadFails", fault::Op::kRead, 1, io::kDiskReadError, 1, true},
        FaultRow{"BlockWriteDiskFull", fault::Op::kWrite, 1, io::kDiskWriteError, 5, true},
        FaultRow{"BlockWriteOtherFailure", fault::Op::kWrite, 1, io::kGeneralFailure, 2, true},
        FaultRow{"OutputCannotBeClosed", fault::Op::kClose, 1, io::kGeneralFailure, 2, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ExportTest, ShortBlockWriteIsADiskFullMidway) {
  store({stored("A.TXT", sample_text(100000))});
  write_bytes("A.TXT", kOld);
  fault::short_write_nth(1, 10);  // the copy's first block
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 5);
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ExportTest, ContainerThatCannotBeClosedAtTheEndKeepsTheExportedFile) {
  const Stored a = stored("A.TXT", sample_text(1000));
  store({a});
  write_bytes("A.TXT", kOld);
  fault::fail_nth(fault::Op::kClose, 2, io::kGeneralFailure);
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  expect_exported("A.TXT", a);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ExportTest, DateThatCannotBeSetIsIgnored) {
  const Stored a = stored("A.TXT", sample_text(1000));
  store({a});
  fault::fail_nth(fault::Op::kSetTime, 1, io::kAccessDenied);
  EXPECT_TRUE(run(1, 1));
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(read_bytes("A.TXT"), a.data);
}

TEST_F(ExportTest, FailureAfterEarlierEntriesKeepsThemComplete) {
  const Stored a = stored("A.TXT", sample_text(1000, 1));
  store({a, stored("B.TXT", sample_text(1000, 2))});
  fault::fail_nth(fault::Op::kRead, 2, io::kDiskReadError);
  EXPECT_FALSE(run(1, 2));
  EXPECT_EQ(ended_with, 1);
  expect_exported("A.TXT", a);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

// Damaged entries: an entry whose bytes would run past the container's end
// as it was when the record was read, or start inside the program or the
// record, is refused before anything is made or said for it.
struct DamagedRow {
  const char* name;
  int32_t size;
  int64_t offset;
  bool from_container_size;  // offsets = container size + offset

  int32_t offsets(int64_t container_size) const {
    return static_cast<int32_t>(from_container_size ? container_size + offset : offset);
  }
};

class ExportDamagedTest : public ExportTest, public ::testing::WithParamInterface<DamagedRow> {
 protected:
  // Entry 2 as the row has it, on disk, read again.
  void damage(const DamagedRow& row) {
    const int64_t size = lib->size();
    edit_record(container_path(), fake_image().size(), [&](file_record_type& record) {
      record[2].size = row.size;
      record[2].offset = row.offsets(size);
    });
    bind(container_path());
  }
};

TEST_P(ExportDamagedTest, EndsWithReadErrorAndLeavesNoFileOfThatName) {
  const DamagedRow row = GetParam();
  store({stored("A.TXT", sample_text(200, 1)), stored("X.TXT", sample_text(100, 2))});
  damage(row);
  EXPECT_FALSE(run(2, 2));
  EXPECT_EQ(ended_with, 1);
  EXPECT_EQ(files(), Names{});
  EXPECT_EQ(lines(), Lines{});
}

TEST_P(ExportDamagedTest, LeavesAFileAlreadyOnDiskAsItWas) {
  const DamagedRow row = GetParam();
  store({stored("A.TXT", sample_text(200, 1)), stored("X.TXT", sample_text(100, 2))});
  damage(row);
  write_bytes("X.TXT", kOld);
  EXPECT_FALSE(run(2, 2));
  EXPECT_EQ(ended_with, 1);
  EXPECT_EQ(read_bytes("X.TXT"), kOld);
  EXPECT_EQ(files(), Names{"X.TXT"});
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExportDamagedTest,
    ::testing::Values(DamagedRow{"RunsPastTheContainersEnd", 100, 50, false},
                      DamagedRow{"LongerThanTwoBlocksPastTheEnd", 130000, 100, false},
                      DamagedRow{"StartsInsideTheRecord", 100, -(4096 + 10), true},
                      DamagedRow{"StartsBeforeTheContainer", 100, 5, true},
                      DamagedRow{"NegativeSize", -1, 100, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The run holds the library it read: a container removed since is exported
// from the file the record came from.
TEST_F(ExportTest, AContainerRemovedSinceItWasReadIsExportedFromTheFileTheRunHolds) {
  store({stored("A.TXT", text_bytes("a"))});
  std::filesystem::remove(container_path());
  EXPECT_TRUE(run(1, 1));
  EXPECT_EQ(files(), Names{"A.TXT"});
  EXPECT_EQ(read_bytes("A.TXT"), text_bytes("a"));
}

TEST_F(ExportTest, ReadOnlyFileCountsAsNotOnDiskAndCannotBeReplaced) {
  store({stored("A.TXT", text_bytes("a"))});
  write_bytes("A.TXT", kOld);
  std::filesystem::permissions("A.TXT", std::filesystem::perms(0444));
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(std::filesystem::status("A.TXT").permissions(), std::filesystem::perms(0444));
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ExportTest, DirectoryOfTheNameCannotBeReplaced) {
  store({stored("A.TXT", text_bytes("a"))});
  std::filesystem::create_directory("A.TXT");
  write_bytes("A.TXT/INSIDE", kOld);
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  EXPECT_EQ(read_bytes("A.TXT/INSIDE"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

// The container in the current directory and an entry of its own name: the
// export would replace the running container with one of its files.
TEST_F(ExportTest, NeverReplacesTheContainerItself) {
  store({stored("LIB.EXE", text_bytes("not a program"))});
  std::filesystem::rename(container_path(), "LIB.EXE");
  bind(dir.file("LIB.EXE"));
  const Bytes container = read_bytes("LIB.EXE");
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  EXPECT_EQ(end_reason, "LIB.EXE: the library itself; not written over");
  EXPECT_EQ(read_bytes("LIB.EXE"), container);
  EXPECT_EQ(files(), Names{"LIB.EXE"});
}

// The file that cannot be made is the temporary one beside the target; the
// line names the target and the directory it was to be written into.
TEST_F(ExportTest, ADirectoryThatTakesNoNewFileIsNamedWithTheTarget) {
  store({stored("A.TXT", text_bytes("a"))});
  const std::string here = std::filesystem::current_path().string();
  fault::fail_nth(fault::Op::kCreate, 1, io::kAccessDenied);
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  EXPECT_EQ(end_reason, "A.TXT: cannot be written into " + here + ": " + std::strerror(EACCES));
  fault::reset();
  if (geteuid() == 0) return;  // the superuser writes into any directory
  std::filesystem::permissions(here, std::filesystem::perms(0555));
  EXPECT_FALSE(run(1, 1));
  std::filesystem::permissions(here, std::filesystem::perms(0755));
  EXPECT_EQ(end_reason, "A.TXT: cannot be written into " + here + ": " + std::strerror(EACCES));
  EXPECT_EQ(files(), Names{});
}

}  // namespace
}  // namespace zelmor::test

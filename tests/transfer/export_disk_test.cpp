// The export on a real disk that fills up: a small tmpfs is the current
// directory, the container lives elsewhere. Skipped where mounting is refused.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "export_fixture.h"
#include "support/tmpfs.h"

namespace zelmor::test {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

// The current directory for one scope.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

int64_t free_bytes() {
  struct statvfs st {};
  if (::statvfs(".", &st) != 0) return 0;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// Fills the current directory's disk until about `keep` bytes are free.
void fill_disk_leaving(int64_t keep) {
  const int fd = ::open("FILLER", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::posix_fallocate(fd, 0, free_bytes() - keep), 0);
  ::close(fd);
}

TEST_F(ExportTest, AFullDiskIsInsufficientSpace) {
  ScopedTmpfs disk(256 * 1024);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  store({stored("BIG.TXT", sample_text(300000))});
  InDirectory in(disk.path());
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 205);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(files(), Names{});
}

// The room is reserved in the output before the copy: a disk that fills up
// meanwhile takes none of it.
TEST_F(ExportTest, RoomReservedBeforeTheCopyIsNotLostToADiskFillingUp) {
  ScopedTmpfs disk(1024 * 1024);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Stored a = stored("A.TXT", sample_text(300000, 5));
  store({a});
  InDirectory in(disk.path());
  write_bytes("A.TXT", sample_text(100000, 6));
  terminal.on_poll = [] { fill_disk_leaving(4096); };  // after the room was reserved
  EXPECT_TRUE(run(1, 1));
  expect_exported("A.TXT", a);
}

// Without an allocation call the room is only proven, not kept, and the disk
// may fill before the copy is done.
TEST_F(ExportTest, DiskFillingDuringTheCopyLeavesTheFileOnDiskIntact) {
  ScopedTmpfs disk(1024 * 1024);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  store({stored("A.TXT", sample_text(300000, 5))});
  InDirectory in(disk.path());
  const Bytes old = sample_text(100000, 6);
  write_bytes("A.TXT", old);
  fault::fail_nth(fault::Op::kReserve, 1, EOPNOTSUPP);
  terminal.on_poll = [] { fill_disk_leaving(100 * 1024); };  // after the room was proven
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 5);
  EXPECT_EQ(lines(), Lines{"A.TXT already on disk"});
  EXPECT_EQ(read_bytes("A.TXT"), old);
  EXPECT_EQ(files(), (Names{"A.TXT", "FILLER"}));
}

TEST_F(ExportTest, ExportOnASmallDiskWithRoomSucceeds) {
  ScopedTmpfs disk(512 * 1024);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Stored a = stored("A.TXT", sample_text(200000, 7));
  store({a});
  InDirectory in(disk.path());
  ASSERT_TRUE(run(1, 1));
  expect_exported("A.TXT", a);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

}  // namespace
}  // namespace zelmor::test

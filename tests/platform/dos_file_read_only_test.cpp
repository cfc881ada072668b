// Opening for reading only: a file the user may read but not write opens,
// whoever owns it and wherever it lies, and nothing written through such a
// binding reaches the file. Cases that need another user run in a forked
// child that has given up root; they skip when the tests do not run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/files/dos_file.h"
#include "platform/files/dos_time.h"
#include "platform/files/io_result.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

constexpr uid_t kNobody = 65534;
const test::Bytes kContents = test::text_bytes("shared text");

struct Outcome {
  int16_t read = -1;           // Reset(Read)
  bool read_contents = false;  // the bytes came back through the read-only binding
  int16_t read_write = -1;     // Reset(ReadWrite)
};

Outcome probe(const std::string& path) {
  Outcome out;
  DosFile f(path);
  out.read = f.Reset(OpenMode::kRead);
  if (out.read == io::kOk) {
    test::Bytes got(kContents.size());
    out.read_contents =
        f.BlockRead(got.data(), static_cast<uint32_t>(got.size())) == io::kOk && got == kContents;
  }
  out.read_write = f.Reset(OpenMode::kReadWrite);
  f.CloseUnwritten();
  return out;
}

// The same probe by an unprivileged user, in a child so this process keeps root.
Outcome probe_as_nobody(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(1);
    }
    const Outcome out = probe(path);
    const bool sent = write(fds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  Outcome out;
  if (read(fds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out = {};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

class DosFileReadOnlyTest : public ::testing::Test {
 protected:
  // The path of a fresh file with the shared contents and the given mode.
  std::string make_file(const std::string& path, mode_t mode) {
    test::write_bytes(path, kContents);
    chmod(path.c_str(), mode);
    return path;
  }
  test::TempDir dir;
};

TEST_F(DosFileReadOnlyTest, ReadingNeedsOnlyReadPermission) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to see files as another user";
  chmod(dir.path().c_str(), 0755);  // the other user must reach the files
  struct Case {
    const char* what;
    mode_t mode;
    bool as_other_user;
    int16_t read;
    int16_t read_write;
  };
  const Case cases[] = {
      {"no write bit, for its owner", 0444, false, io::kOk, io::kAccessDenied},
      {"another user's 0644 file", 0644, true, io::kOk, io::kAccessDenied},
      {"another user's 0755 file", 0755, true, io::kOk, io::kAccessDenied},
      {"another user's 0600 file", 0600, true, io::kAccessDenied, io::kAccessDenied},
      {"an ordinary file, for its owner", 0644, false, io::kOk, io::kOk},
  };
  for (const auto& c : cases) {
    const std::string path = make_file(dir.file("shared.txt"), c.mode);
    const Outcome out = c.as_other_user ? probe_as_nobody(path) : probe(path);
    EXPECT_EQ(out.read, c.read) << c.what;
    EXPECT_EQ(out.read_contents, c.read == io::kOk) << c.what;
    EXPECT_EQ(out.read_write, c.read_write) << c.what;
    EXPECT_EQ(test::read_bytes(path), kContents) << c.what;
    unlink(path.c_str());
  }
}

TEST_F(DosFileReadOnlyTest, AFileOnAReadOnlyMountOpensForReading) {
  test::ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a file system here";
  const std::string path = make_file(disk.path() + "/shared.txt", 0644);
  ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr,
                  MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
            0);
  const Outcome out = probe(path);
  EXPECT_EQ(out.read, io::kOk);
  EXPECT_TRUE(out.read_contents);
  EXPECT_EQ(out.read_write, io::kWriteProtected);
  DosFile f(path);
  ASSERT_EQ(f.Reset(OpenMode::kReadWrite), io::kWriteProtected);
  EXPECT_EQ(f.last_failure().describe(), path + ": Read-only file system");
}

TEST_F(DosFileReadOnlyTest, NothingWrittenThroughAReadOnlyBindingReachesTheFile) {
  const std::string path = make_file(dir.file("data.bin"), 0644);
  const int32_t stamp = PackTime({1994, 7, 15, 13, 45, 30});
  {
    DosFile writer("DATA.BIN");
    ASSERT_EQ(writer.Reset(), 0);
    ASSERT_EQ(writer.SetFTime(stamp), 0);
    ASSERT_EQ(writer.Close(), 0);
  }
  DosFile f("DATA.BIN");
  ASSERT_EQ(f.Reset(OpenMode::kRead), 0);
  EXPECT_FALSE(f.writable());
  const test::Bytes patch = test::text_bytes("XY");
  uint32_t written = 99;
  EXPECT_EQ(f.BlockWrite(patch.data(), 2, &written), io::kAccessDenied);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(f.SetFTime(PackTime({2001, 1, 1, 0, 0, 0})), io::kAccessDenied);
  ASSERT_EQ(f.Seek(7), 0) << "positioning and reading go on as usual";
  uint8_t byte = 0;
  EXPECT_EQ(f.BlockRead(&byte, 1), 0);
  EXPECT_EQ(byte, 't');
  int32_t packed = 0;
  ASSERT_EQ(f.GetFTime(packed), 0);
  EXPECT_EQ(packed, stamp);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(test::read_bytes(path), kContents);
}

TEST_F(DosFileReadOnlyTest, ReopeningForWritingMakesTheBindingWritable) {
  make_file(dir.file("data.bin"), 0644);
  DosFile f("DATA.BIN");
  ASSERT_EQ(f.Reset(OpenMode::kRead), 0);
  ASSERT_EQ(f.Rewrite(), 0);
  EXPECT_TRUE(f.writable());
  const uint8_t byte = 'z';
  EXPECT_EQ(f.BlockWrite(&byte, 1), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_FALSE(f.writable());
  EXPECT_EQ(test::read_bytes(dir.file("data.bin")), test::text_bytes("z"));
}

}  // namespace
}  // namespace zelmor

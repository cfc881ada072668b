// Every failing file operation names the file and the system's reason, so a
// report can say more than "file read error".
#include "platform/files/failure_reason.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

// Checks that a failed file operation leaves behind which file it concerned and why, as a path and
// an errno value. FailureReason turns the pair into text, and DosFile keeps the latest one for
// last_failure(). The table test provokes one failure per case, some real and some injected
// through the fault seam, and compares the DOS code with the recorded reason. The last test
// follows one binding through success, failure, close and a new name to show how long a reason
// lasts.
TEST(FailureReasonText, NamesTheFileAndTheSystemsReason) {
  EXPECT_EQ((FailureReason{"/srv/lib/zelmor", EACCES}).describe(),
            "/srv/lib/zelmor: Permission denied");
  EXPECT_EQ((FailureReason{"doc.txt", ENOENT}).describe(), "doc.txt: No such file or directory");
  EXPECT_TRUE(FailureReason{}.empty());
  EXPECT_EQ(FailureReason{}.describe(), "");
}

// Supplies a three-byte file, a read-only one and entries that are no ordinary files. The table
// test shares this one set among its cases, so a new case must not spoil a file that a later one
// needs.
class DosFileFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_bytes(dir.file("data.bin"), test::text_bytes("abc"));
    test::write_bytes(dir.file("locked.txt"), test::text_bytes("keep"));
    chmod(dir.file("locked.txt").c_str(), 0444);
    mkdir(dir.file("folder").c_str(), 0755);
    mkfifo(dir.file("pipe").c_str(), 0644);
    symlink("gone", dir.file("dangling").c_str());
  }
  void TearDown() override { fault::reset(); }
  test::TempDir dir;
};

TEST_F(DosFileFailureTest, EachFailureRecordsItsFileAndReason) {
  struct Case {
    const char* what;
    const char* name;
    std::function<int16_t(DosFile&)> run;
    int16_t code;
    const char* path;
    int error;
  };
  uint8_t buffer[8] = {};
  const auto reset = [](DosFile& f) { return f.Reset(); };
  // Reading alone is asked for where write access should play no part. The "no write bit" case
  // uses the plain Reset instead, because it must be refused for wanting to write.
  const auto read_only = [](DosFile& f) { return f.Reset(OpenMode::kRead); };
  // The path column shows which spelling is recorded: the host's once the name was found ("folder"
  // for FOLDER), otherwise the DOS name as given. Several cases share kAccessDenied, and only the
  // errno tells them apart.
  const Case cases[] = {
      {"missing file", "MISSING.TXT", read_only, io::kFileNotFound, "MISSING.TXT", ENOENT},
      {"missing directory", "NODIR\\X.TXT", read_only, io::kPathNotFound, "NODIR\\X.TXT", ENOENT},
      {"directory", "FOLDER", read_only, io::kAccessDenied, "folder", EISDIR},
      {"fifo", "pipe", reset, io::kAccessDenied, "pipe", EINVAL},
      {"dangling link", "dangling", read_only, io::kAccessDenied, "dangling", ENOENT},
      {"no write bit", "LOCKED.TXT", reset, io::kAccessDenied, "locked.txt", EACCES},
      {"erase a read-only file", "LOCKED.TXT", [](DosFile& f) { return f.Erase(); },
       io::kAccessDenied, "locked.txt", EACCES},
      {"rewrite a directory", "FOLDER", [](DosFile& f) { return f.Rewrite(); }, io::kAccessDenied,
       "folder", EISDIR},
      {"write through a reader", "DATA.BIN",
       [&](DosFile& f) {
         // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in
         // a lambda that returns a code.
         EXPECT_EQ(f.Reset(OpenMode::kRead), io::kOk);
         return f.BlockWrite(buffer, 1);
       },
       io::kAccessDenied, "data.bin", EACCES},
      {"read past the end", "DATA.BIN",
       [&](DosFile& f) {
         EXPECT_EQ(f.Reset(OpenMode::kRead), io::kOk);
         // Eight bytes are asked of a file of three. A short read sets no errno by itself, so the
         // expected reason is ENODATA.
         return f.BlockRead(buffer, sizeof buffer);
       },
       io::kDiskReadError, "data.bin", ENODATA},
      {"injected full disk", "DATA.BIN",
       [&](DosFile& f) {
         EXPECT_EQ(f.Reset(), io::kOk);
         fault::fail_nth(fault::Op::kWrite, 1, io::kDiskWriteError);
         return f.BlockWrite(buffer, 1);
       },
       io::kDiskWriteError, "data.bin", ENOSPC},
      {"short write", "DATA.BIN",
       [&](DosFile& f) {
         EXPECT_EQ(f.Reset(), io::kOk);
         // The first write from here stops after 2 of its 4 bytes. Without a count to report them
         // in, it is a plain disk write error.
         fault::short_write_nth(1, 2);
         return f.BlockWrite(buffer, 4);
       },
       io::kDiskWriteError, "data.bin", ENOSPC},
      {"closed binding", "DATA.BIN", [&](DosFile& f) { return f.Seek(0); }, io::kFileNotOpen,
       "DATA.BIN", EBADF},
  };
  for (const auto& c : cases) {
    // A fresh binding for each case, so the reason read below can come only from this run.
    DosFile f(c.name);
    EXPECT_EQ(c.run(f), c.code) << c.what;
    EXPECT_EQ(f.last_failure().path, c.path) << c.what;
    EXPECT_EQ(f.last_failure().error, c.error) << c.what;
    fault::reset();
  }
}

TEST_F(DosFileFailureTest, TheReasonOutlivesTheCleanUpAndGivesWayToTheNextFailure) {
  DosFile f("DATA.BIN");
  EXPECT_TRUE(f.last_failure().empty());
  ASSERT_EQ(f.Reset(OpenMode::kRead), 0);
  EXPECT_TRUE(f.last_failure().empty()) << "success records nothing";
  const uint8_t byte = 0;
  ASSERT_EQ(f.BlockWrite(&byte, 1), io::kAccessDenied);
  // The successful Close must not wipe the reason, since callers clean up first and report
  // afterwards.
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(f.last_failure().describe(), "data.bin: Permission denied");
  // The same binding takes a new name, and its next failure replaces both the path and the error.
  f.Assign("MISSING.TXT");
  ASSERT_EQ(f.Reset(OpenMode::kRead), io::kFileNotFound);
  EXPECT_EQ(f.last_failure().describe(), "MISSING.TXT: No such file or directory");
}

}  // namespace
}  // namespace zelmor

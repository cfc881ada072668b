// The replacing temporary file the export writes through: created new beside
// the target, moved over it whole, and gone after any failure or any early
// end of the run (an exception, a signal), with the target untouched.
#include "platform/files/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>

#include "platform/files/dos_file.h"
#include "platform/files/file_space.h"
#include "platform/files/io_result.h"
#include "platform/process/run_end.h"
#include "platform/process/signals.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor::test {
namespace {

using Names = std::set<std::string>;

// Twelve bytes against three: new bytes laid over the old file without emptying it would read back
// as "new contents", equal to neither constant.
const Bytes kOld = text_bytes("old contents");
const Bytes kNew = text_bytes("new");

// Lists directories as well as files but does not descend, so a leftover temporary file under any
// name beside the target breaks an exact comparison.
Names files() {
  Names names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A failed ASSERT here returns from this helper only; the calling test runs on.
void write_new(DosFile& file) {
  ASSERT_EQ(file.BlockWrite(kNew.data(), kNew.size()), 0);
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Declared after `dir`, so it is destroyed first. It also outlives each ReplaceFile made in a
  // test body.
  DosFile file;
};

TEST_F(ReplaceFileTest, CommitMovesTheNewFileOverTheTarget) {
  write_bytes("A.TXT", kOld);
  ReplaceFile replace;
  ASSERT_EQ(replace.Begin("A.TXT", file), 0);
  // The temporary file must exist as soon as Begin returns, before a byte is written.
  EXPECT_EQ(files(), (Names{"A.TXT", std::filesystem::path(replace.temp_path()).filename()}));
  write_new(file);
  ASSERT_EQ(read_bytes("A.TXT"), kOld);  // untouched until the commit
  // Closing comes before Commit, so an error reported by Close stops the test while the target
  // still holds the old bytes.
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(replace.Commit(), 0);
  EXPECT_EQ(read_bytes("A.TXT"), kNew);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, CommitCreatesAMissingTargetUnderTheNameAsGiven) {
  ReplaceFile replace;
  ASSERT_EQ(replace.Begin("New.Txt", file), 0);
  write_new(file);
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(replace.Commit(), 0);
  EXPECT_EQ(files(), Names{"New.Txt"});
  EXPECT_EQ(read_bytes("New.Txt"), kNew);
}

// The first block ends through Discard, which also closes `file` and so frees it for the second
// Begin. The second block calls neither Discard nor Commit and leaves the cleanup to the
// destructor.
TEST_F(ReplaceFileTest, DiscardAndDestructionLeaveTheTargetAsItWas) {
  write_bytes("A.TXT", kOld);
  {
    ReplaceFile replace;
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
    replace.Discard(file);
    EXPECT_FALSE(file.is_open());
  }
  {
    ReplaceFile replace;
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
  }
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, RunEndingBySignalMidwayRemovesTheTemporaryFile) {
  write_bytes("A.TXT", kOld);
  signals::install();
  // The raise only leaves the signal pending. The second write_new then throws, and unwinding the
  // lambda destroys `replace`, which has to remove the temporary file. Had an ASSERT left the
  // lambda early, `ended` would be false.
  const bool ended = ends_run([&] {
    ReplaceFile replace;
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
    ::raise(SIGTERM);
    write_new(file);  // the next file operation ends the run
  });
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_TRUE(ended);
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, FailedCommitRemovesTheTemporaryFile) {
  ReplaceFile replace;
  ASSERT_EQ(replace.Begin("A.TXT", file), 0);
  write_new(file);
  ASSERT_EQ(file.Close(), 0);
  // A file cannot be renamed over a directory, so the move fails whatever the user's permissions.
  // The file inside shows that a failed commit does not clear the obstacle away.
  std::filesystem::create_directory("A.TXT");  // appears before the move
  write_bytes("A.TXT/INSIDE", kOld);
  EXPECT_NE(replace.Commit(), 0);
  EXPECT_FALSE(replace.active());
  EXPECT_TRUE(replace.commit_failure().path.ends_with("/A.TXT"));
  EXPECT_NE(replace.commit_failure().error, 0);
  EXPECT_EQ(files(), Names{"A.TXT"});
  EXPECT_EQ(read_bytes("A.TXT/INSIDE"), kOld);
}

// A rename needs write permission on the directory, not on the file it replaces, so a read-only
// target would be lost unless Begin refused it.
TEST_F(ReplaceFileTest, BeginRefusesWhatARewriteCouldNotEmpty) {
  write_bytes("RO.TXT", kOld);
  std::filesystem::permissions("RO.TXT", std::filesystem::perms(0444));
  std::filesystem::create_directory("DIR");
  EXPECT_EQ(ReplaceFile().Begin("RO.TXT", file), io::kAccessDenied);
  EXPECT_EQ(ReplaceFile().Begin("DIR", file), io::kAccessDenied);
  EXPECT_NE(ReplaceFile().Begin("DIR/A.TXT", file), 0);
  EXPECT_NE(ReplaceFile().Begin("C:A.TXT", file), 0);
  // Each unnamed ReplaceFile is gone by the end of its own statement, so this sees what remains
  // after the destructors too.
  EXPECT_EQ(files(), (Names{"DIR", "RO.TXT"}));
  EXPECT_TRUE(std::filesystem::is_empty("DIR"));
}

TEST_F(ReplaceFileTest, SameFileFollowsTheDosView) {
  write_bytes("lib.exe", kOld);
  write_bytes("OTHER", kOld);
  // The DOS name goes through DosFile first, which lets LIB.EXE find lib.exe. OTHER holds the same
  // bytes, so equal contents do not make two files the same.
  const auto same_file = [](const std::string& dos_name, const std::string& host) {
    return same_host_file(DosFile(dos_name).host_path(), host);
  };
  EXPECT_TRUE(same_file("LIB.EXE", dir.file("lib.exe")));
  EXPECT_FALSE(same_file("OTHER", dir.file("lib.exe")));
  EXPECT_FALSE(same_file("MISSING", dir.file("lib.exe")));
}

}  // namespace
}  // namespace zelmor::test

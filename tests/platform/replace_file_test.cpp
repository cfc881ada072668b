// The replacing temporary file the export writes through: created new beside
// the target, moved over it whole, and gone after any failure or any early
// end of the run (an exception, a signal), with the target untouched.
#include "platform/files/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "platform/files/dos_file.h"
#include "platform/files/file_space.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "platform/process/signals.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor::test {
namespace {

using Names = std::set<std::string>;

// The two contents differ, so reading the target back tells whether a commit has taken effect.
const Bytes kOld = text_bytes("old contents");
const Bytes kNew = text_bytes("new");

// Lists the working directory. The iterator leaves out just "." and "..", so a hidden temporary
// that stays behind shows up in a comparison with this set.
Names files() {
  Names names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but runs
// on.
void write_new(DosFile& file) {
  ASSERT_EQ(file.BlockWrite(kNew.data(), kNew.size()), 0);
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Begin opens this file on the temporary. The test writes through it and closes it before a
  // commit, while Discard closes it itself.
  DosFile file;
};

TEST_F(ReplaceFileTest, CommitMovesTheNewFileOverTheTarget) {
  write_bytes("A.TXT", kOld);
  ReplaceFile replace(TemporaryKind::kExport);
  ASSERT_EQ(replace.Begin("A.TXT", file), 0);
  const std::string temp = std::filesystem::path(replace.temp_path()).filename();
  EXPECT_EQ(files(), (Names{"A.TXT", temp}));
  write_new(file);
  ASSERT_EQ(read_bytes("A.TXT"), kOld);  // untouched until the commit
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(replace.Commit(), 0);
  EXPECT_EQ(read_bytes("A.TXT"), kNew);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, CommitCreatesAMissingTargetUnderTheNameAsGiven) {
  // With no old file to replace, Commit creates the target. Comparing the names is case-sensitive,
  // so "New.Txt" must come out in its mixed case.
  ReplaceFile replace(TemporaryKind::kExport);
  ASSERT_EQ(replace.Begin("New.Txt", file), 0);
  write_new(file);
  ASSERT_EQ(file.Close(), 0);
  ASSERT_EQ(replace.Commit(), 0);
  EXPECT_EQ(files(), Names{"New.Txt"});
  EXPECT_EQ(read_bytes("New.Txt"), kNew);
}

TEST_F(ReplaceFileTest, DiscardAndDestructionLeaveTheTargetAsItWas) {
  write_bytes("A.TXT", kOld);
  {
    ReplaceFile replace(TemporaryKind::kExport);
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
    replace.Discard(file);
    EXPECT_FALSE(file.is_open());
  }
  {
    // Neither Commit nor Discard is called in this block, so the destructor has to remove the
    // temporary when the block ends.
    ReplaceFile replace(TemporaryKind::kExport);
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
  }
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, RunEndingBySignalMidwayRemovesTheTemporaryFile) {
  write_bytes("A.TXT", kOld);
  signals::install();
  const bool ended = ends_run([&] {
    // Nothing in the lambda commits or discards, so the removal checked below has to come from the
    // way the run ends.
    ReplaceFile replace(TemporaryKind::kExport);
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
    ::raise(SIGTERM);
    write_new(file);  // the next file operation ends the run
  });
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  // SIGTERM, SIGINT and SIGHUP are back at their default action before the checks, so a failing
  // check cannot leave them handled for later tests.
  EXPECT_TRUE(ended);
  EXPECT_EQ(read_bytes("A.TXT"), kOld);
  EXPECT_EQ(files(), Names{"A.TXT"});
}

TEST_F(ReplaceFileTest, FailedCommitRemovesTheTemporaryFile) {
  ReplaceFile replace(TemporaryKind::kExport);
  ASSERT_EQ(replace.Begin("A.TXT", file), 0);
  write_new(file);
  ASSERT_EQ(file.Close(), 0);
  // A plain file cannot be renamed over a directory, so the move fails although Begin succeeded
  // while the name was still free.
  std::filesystem::create_directory("A.TXT");  // appears before the move
  write_bytes("A.TXT/INSIDE", kOld);
  EXPECT_NE(replace.Commit(), 0);
  // A failed commit also ends the replacement: the temporary is already gone and no Discard is
  // needed.
  EXPECT_FALSE(replace.active());
  EXPECT_TRUE(replace.commit_failure().path.ends_with("/A.TXT"));
  EXPECT_NE(replace.commit_failure().error, 0);
  EXPECT_EQ(files(), Names{"A.TXT"});
  EXPECT_EQ(read_bytes("A.TXT/INSIDE"), kOld);
}

TEST_F(ReplaceFileTest, BeginRefusesWhatARewriteCouldNotEmpty) {
  write_bytes("RO.TXT", kOld);
  std::filesystem::permissions("RO.TXT", std::filesystem::perms(0444));
  std::filesystem::create_directory("DIR");
  EXPECT_EQ(ReplaceFile(TemporaryKind::kExport).Begin("RO.TXT", file), io::kAccessDenied);
  EXPECT_EQ(ReplaceFile(TemporaryKind::kExport).Begin("DIR", file), io::kAccessDenied);
  // A name with a slash or a drive letter is refused as well, even though DIR exists. The test
  // asks for some error here, not for a particular code.
  EXPECT_NE(ReplaceFile(TemporaryKind::kExport).Begin("DIR/A.TXT", file), 0);
  EXPECT_NE(ReplaceFile(TemporaryKind::kExport).Begin("C:A.TXT", file), 0);
  EXPECT_EQ(files(), (Names{"DIR", "RO.TXT"}));
  // files() does not look into subdirectories, so DIR needs a check of its own for a stray
  // temporary.
  EXPECT_TRUE(std::filesystem::is_empty("DIR"));
}

TEST_F(ReplaceFileTest, SameFileFollowsTheDosView) {
  write_bytes("lib.exe", kOld);
  write_bytes("OTHER", kOld);
  const auto same_file = [](const std::string& dos_name, const std::string& host) {
    // The DOS name is first resolved to a host path, which is how LIB.EXE finds lib.exe. OTHER
    // holds the same bytes as lib.exe, so comparing contents instead of files would fail the
    // second check.
    return same_host_file(DosFile(dos_name).host_path(), host);
  };
  EXPECT_TRUE(same_file("LIB.EXE", dir.file("lib.exe")));
  EXPECT_FALSE(same_file("OTHER", dir.file("lib.exe")));
  EXPECT_FALSE(same_file("MISSING", dir.file("lib.exe")));
}

TEST_F(ReplaceFileTest, TheTemporaryIsHiddenNamedForItsModeAndLockedWhileItStands) {
  const struct {
    TemporaryKind kind;
    const char* pattern;
  } kinds[] = {{TemporaryKind::kExport, R"(\.zelmor-export-[A-Za-z0-9]{6}\.tmp)"},
               {TemporaryKind::kTemplate, R"(\.zelmor-template-[A-Za-z0-9]{6}\.tmp)"}};
  for (const auto& k : kinds) {
    ReplaceFile replace(k.kind);
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    const std::string temp = std::filesystem::path(replace.temp_path()).filename();
    EXPECT_TRUE(std::regex_match(temp, std::regex(k.pattern))) << temp;
    EXPECT_TRUE(is_temporary_name(temp)) << temp;
    // flock locks belong to the open file description, so a second open conflicts with the first
    // even inside one process. LOCK_NB makes the attempt fail at once instead of waiting.
    const int other = ::open(temp.c_str(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "another run finds it locked";
    ::close(other);
    replace.Discard(file);
  }
  // Each name breaks the form in one place or more: three characters where six belong, the wrong
  // ending, a hyphen among the six, another scheme altogether, and a kind that is neither export
  // nor template.
  for (const char* name :
       {".zelmor-export-abc.tmp", ".zelmor-export-abcdef.txt", ".zelmor-export-abc-ef.tmp",
        "ZLABCDEF.TMP", ".zelmor-compact-abcdef.tmp"}) {
    EXPECT_FALSE(is_temporary_name(name)) << name;
  }
}

// Another user of a shared directory renames the temporary away and puts a
// link to one of this user's files in its place, at each call ReplaceFile
// makes after the create. Nothing but the temporary's own file is ever
// changed: the link's file keeps its bytes and mode, the link stays, and a
// commit that would have moved the link into the target's place fails and
// names the target.
TEST_F(ReplaceFileTest, ALinkRacedInAtAnyStepChangesNoOtherFile) {
  // kReplace commits over an existing A.TXT, kCreate calls CommitNew with no target there, and
  // kDiscard gives the temporary up.
  enum class Commit { kReplace, kCreate, kDiscard };
  const struct {
    const char* step;
    fault::Op op;
    Commit commit;
    bool commit_fails;
  } steps[] = {
      {"mode", fault::Op::kChangeMode, Commit::kReplace, true},
      {"rename", fault::Op::kRename, Commit::kReplace, true},
      {"link", fault::Op::kLink, Commit::kCreate, true},
      {"unlink after the link", fault::Op::kUnlink, Commit::kCreate, false},
      {"unlink of a discarded one", fault::Op::kUnlink, Commit::kDiscard, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    write_bytes("SECRET", text_bytes("the victim's secret"));
    ::chmod("SECRET", 0600);
    const bool replacing = s.commit == Commit::kReplace;
    if (replacing) {
      // The old target gets mode 0666 while SECRET has 0600, so a mode change that went through
      // the link would show in the stat below.
      write_bytes("A.TXT", kOld);
      ::chmod("A.TXT", 0666);
    }
    ReplaceFile replace(TemporaryKind::kExport);
    ASSERT_EQ(replace.Begin("A.TXT", file), 0);
    write_new(file);
    ASSERT_EQ(file.Close(), 0);
    // Kept from before the commit, because the hook and the later checks still need the name once
    // the replacement is over.
    const std::string temp = replace.temp_path();
    // Set after Begin, so the count starts past the create. At the first such call the real
    // temporary becomes AWAY and a link to SECRET takes its name.
    fault::call_nth(s.op, 1, [&] {
      ASSERT_EQ(::rename(temp.c_str(), "AWAY"), 0);
      ASSERT_EQ(::symlink("SECRET", temp.c_str()), 0);
    });
    // Stays 0 for a discard, which reports no result here, and so agrees with commit_fails being
    // false in that case.
    int16_t rc = 0;
    if (s.commit == Commit::kReplace) rc = replace.Commit();
    if (s.commit == Commit::kCreate) rc = replace.CommitNew();
    if (s.commit == Commit::kDiscard) replace.Discard(file);
    fault::reset();

    EXPECT_EQ(rc != 0, s.commit_fails);
    if (s.commit_fails) {
      EXPECT_EQ(replace.failure().path, dir.file("A.TXT"));
      EXPECT_EQ(replace.failure().describe(),
                dir.file("A.TXT") + ": not written: its temporary file " +
                    std::filesystem::path(temp).filename().string() +
                    " was moved or replaced by someone else meanwhile");
    }
    EXPECT_EQ(read_bytes("SECRET"), text_bytes("the victim's secret"));
    struct stat st {};
    ASSERT_EQ(::stat("SECRET", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // is_symlink looks at the name itself without following it, so this shows that cleaning up did
    // not remove a file it had not made.
    EXPECT_TRUE(std::filesystem::is_symlink(temp)) << "the other user's link is left alone";
    if (replacing) {
      EXPECT_EQ(read_bytes("A.TXT"), kOld);
    } else if (s.commit == Commit::kCreate) {
      // If the swap comes at the link call, no target may appear. If it comes at the unlink, A.TXT
      // already names the new file, so the commit counts as done and just the cleanup of the old
      // name is skipped.
      EXPECT_EQ(std::filesystem::exists("A.TXT"), !s.commit_fails);
      if (!s.commit_fails) {
        EXPECT_EQ(read_bytes("A.TXT"), kNew);
      }
    }
    // files() returns a finished set, so removing entries does not disturb the loop. The next step
    // needs an empty directory: a leftover A.TXT would be in the way of CommitNew.
    for (const std::string& name : files()) std::filesystem::remove(name);
  }
}

// Each of ReplaceFile's calls may fail: the target stays as it was and no
// temporary is left behind.
TEST_F(ReplaceFileTest, AFailureAtAnyCallLeavesTheTargetAndNoTemporary) {
  const struct {
    const char* call;
    fault::Op op;
    // The create case gives a DOS code, the other three an errno value.
    int16_t code;
    bool replacing;
  } calls[] = {
      {"create", fault::Op::kCreate, io::kAccessDenied, true},
      {"mode", fault::Op::kChangeMode, EPERM, true},
      {"rename", fault::Op::kRename, EIO, true},
      {"link", fault::Op::kLink, EIO, false},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    if (c.replacing) write_bytes("A.TXT", kOld);
    ReplaceFile replace(TemporaryKind::kTemplate);
    // Armed before Begin, since the create happens there. The other faults wait for the commit, so
    // rc is still 0 after Begin in those cases.
    fault::fail_nth(c.op, 1, c.code);
    int16_t rc = replace.Begin("A.TXT", file);
    if (rc == 0) {
      write_new(file);
      ASSERT_EQ(file.Close(), 0);
      rc = c.replacing ? replace.Commit() : replace.CommitNew();
      EXPECT_EQ(replace.failure().path, dir.file("A.TXT"));
      // failure() keeps the injected number as it was, while of rc the test asks only that it is
      // not 0.
      EXPECT_EQ(replace.failure().error, c.code);
    }
    fault::reset();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(files(), c.replacing ? Names{"A.TXT"} : Names{});
    if (c.replacing) {
      EXPECT_EQ(read_bytes("A.TXT"), kOld);
    }
    // In the link case there is no A.TXT; remove then returns false and does not throw.
    std::filesystem::remove("A.TXT");
  }
}

// What a killed run leaves is removed by the next one; anything else under
// such a name (a run still writing, a link, a file of two names, a
// directory) is left alone.
TEST_F(ReplaceFileTest, OnlyAnUnlockedLeftoverOfOneLinkIsRemoved) {
  const Bytes left = text_bytes("left by a killed run");
  // These two have a valid name, one link and no lock, and are the ones that must go. The linked,
  // two-named and directory entries below also have six valid characters, so they are kept for
  // what they are and not for their names.
  write_bytes(".zelmor-export-Kill3d.tmp", left);
  write_bytes(".zelmor-template-Kill3d.tmp", left);
  write_bytes("OWNED", left);
  ::symlink("OWNED", ".zelmor-export-L1nked.tmp");
  ::link("OWNED", ".zelmor-export-2Names.tmp");
  std::filesystem::create_directory(".zelmor-template-D1rect.tmp");
  // "short" has five characters where six belong, so the name alone keeps this file.
  write_bytes(".zelmor-export-short.tmp", left);
  write_bytes("ZLKILLED.TMP", left);
  // Its temporary is open and locked during the cleanup and stands for a run that is still
  // writing.
  ReplaceFile running(TemporaryKind::kExport);
  DosFile writing;
  ASSERT_EQ(running.Begin("B.TXT", writing), 0);
  const std::string in_use = std::filesystem::path(running.temp_path()).filename();

  remove_left_temporaries();
  EXPECT_EQ(files(), (Names{"OWNED", ".zelmor-export-L1nked.tmp", ".zelmor-export-2Names.tmp",
                            ".zelmor-template-D1rect.tmp", ".zelmor-export-short.tmp",
                            "ZLKILLED.TMP", in_use}));
  EXPECT_EQ(read_bytes("OWNED"), left);
  running.Discard(writing);
}

TEST_F(ReplaceFileTest, AnotherUsersLeftoverIsLeftAlone) {
  // Giving a file away with chown takes root. Root could also delete the file, so its survival
  // shows that the owner is checked and not that permission was lacking.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  write_bytes(".zelmor-export-N0tM1n.tmp", kOld);
  ASSERT_EQ(::chown(".zelmor-export-N0tM1n.tmp", 64123, 64123), 0);
  remove_left_temporaries();
  EXPECT_EQ(files(), Names{".zelmor-export-N0tM1n.tmp"});
}

}  // namespace
}  // namespace zelmor::test

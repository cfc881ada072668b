// The host-file primitives: names they refuse to take over, the limits of a
// small read, and the fault seam failing each call with an errno value
// before it touches the disk.
#include "platform/files/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/process/fault.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Every test starts with `a` holding ten digits and `b` only a name, so `b` can serve as a missing
// file, a free target or a link. Tests act through the host primitives, then read the directory
// back to see what really changed.
class HostFileTest : public ::testing::Test {
 protected:
  // Declared before `a` and `b`, because members are initialised in declaration order and both
  // names are built from it.
  test::TempDir dir;
  const std::string a = dir.file("a");
  const std::string b = dir.file("b");
  const Bytes text = test::text_bytes("0123456789");

  void SetUp() override {
    // Armed faults live outside the fixture, so one left over would otherwise strike a later
    // test's calls.
    fault::reset();
    test::write_bytes(a, text);
  }
  void TearDown() override { fault::reset(); }
};

TEST_F(HostFileTest, ExclusiveCreateTakesOverNoExistingName) {
  host::HostFile file;
  EXPECT_EQ(file.create_exclusive(a, 0600), EEXIST);
  // A dangling link: the name `b` is taken although nothing lies behind it. A create that followed
  // the link would succeed and make "nowhere".
  fs::create_symlink(dir.file("nowhere"), b);
  EXPECT_EQ(file.create_exclusive(b, 0600), EEXIST);
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_EQ(test::read_bytes(a), text);

  const std::string c = dir.file("c");
  ASSERT_EQ(file.create_exclusive(c, 0640), 0);
  ASSERT_EQ(file.write_all(text.data(), text.size()), 0);
  ASSERT_EQ(file.sync(), 0);
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(test::read_bytes(c), text);
  // The common umask 022 takes no bit from 0640, so the mode can be compared exactly.
  EXPECT_EQ(fs::status(c).permissions(), fs::perms(0640));
}

TEST_F(HostFileTest, RenameNeverReplacesAFile) {
  test::write_bytes(b, test::text_bytes("theirs"));
  // A plain POSIX rename would silently replace `b`. The same call succeeds below once `b` is
  // removed, so only the taken name stood in its way.
  EXPECT_EQ(host::rename_file(a, b), EEXIST);
  EXPECT_EQ(test::read_bytes(a), text);
  EXPECT_EQ(test::read_bytes(b), test::text_bytes("theirs"));
  ASSERT_EQ(host::remove_file(b), 0);
  ASSERT_EQ(host::rename_file(a, b), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(test::read_bytes(b), text);
}

TEST_F(HostFileTest, SmallReadStopsAtItsLimitAndTellsAMissingFile) {
  Bytes bytes;
  // Hitting the limit is no error: four of the ten bytes come back with code 0, so the code alone
  // does not tell a cut read from a whole one.
  ASSERT_EQ(host::read_small_file(a, 4, bytes), 0);
  EXPECT_EQ(bytes, test::text_bytes("0123"));
  ASSERT_EQ(host::read_small_file(a, 100, bytes), 0);
  EXPECT_EQ(bytes, text);
  EXPECT_EQ(host::read_small_file(b, 100, bytes), ENOENT);
  EXPECT_EQ(host::read_small_file(dir.path(), 100, bytes), EISDIR);
  // The buffer held ten digits before the two failing reads, so a failure does not leave old
  // content behind.
  EXPECT_TRUE(bytes.empty());
}

TEST_F(HostFileTest, OpenFileIsWrittenInPlaceAndCut) {
  host::HostFile file;
  ASSERT_EQ(file.open_existing(a), 0);
  // Writing "012" at offset 2 turns "0123456789" into "0101256789"; cutting that to 6 bytes leaves
  // "010125".
  ASSERT_EQ(file.write_at(2, text.data(), 3), 0);
  ASSERT_EQ(file.truncate(6), 0);
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(test::read_bytes(a), test::text_bytes("010125"));
  EXPECT_EQ(file.open_existing(dir.path()), EISDIR);
}

TEST_F(HostFileTest, DirectoryWritability) {
  EXPECT_EQ(host::directory_writable(dir.path()), 0);
  EXPECT_EQ(host::directory_writable(dir.file("missing")), ENOENT);
  // Root passes permission bits, so a read-only mount is used, which refuses every user.
  test::ScopedTmpfs tmpfs(1 << 16);
  if (!tmpfs.available() || !tmpfs.make_read_only()) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(host::directory_writable(tmpfs.path()), EROFS);
}

// Each primitive fails on its armed call with the armed errno and leaves the
// files exactly as they were.
TEST_F(HostFileTest, EachPrimitiveFailsOnItsArmedCallAndChangesNothing) {
  host::HostFile open;
  const struct {
    fault::Op op;
    const char* label;
    std::function<int()> call;
  } cases[] = {
      {fault::Op::kHostCreate, "create",
       [&] { return host::HostFile().create_exclusive(b, 0600); }},
      {fault::Op::kHostOpen, "open", [&] { return host::HostFile().open_existing(a); }},
      {fault::Op::kHostWrite, "write", [&] { return open.write_all(text.data(), 3); }},
      {fault::Op::kHostWrite, "write at", [&] { return open.write_at(0, text.data() + 5, 3); }},
      {fault::Op::kTruncate, "truncate", [&] { return open.truncate(0); }},
      {fault::Op::kSync, "sync", [&] { return open.sync(); }},
      {fault::Op::kSyncDirectory, "sync directory",
       [&] { return host::sync_directory(dir.path()); }},
      {fault::Op::kRename, "rename", [&] { return host::rename_file(a, b); }},
      {fault::Op::kUnlink, "unlink", [&] { return host::remove_file(a); }},
      {fault::Op::kHostRead, "read",
       [&] {
         Bytes bytes;
         return host::read_small_file(a, 100, bytes);
       }},
  };
  // Opened before any fault is armed, so the write, truncate and sync rows share a working
  // descriptor and fail only in their own call.
  ASSERT_EQ(open.open_existing(a), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fault::fail_nth(c.op, 1, EIO);
    EXPECT_EQ(c.call(), EIO);
    // A "write at" that slipped through would show here as "5673456789", a truncate as an empty
    // file.
    EXPECT_EQ(test::read_bytes(a), text);
    EXPECT_FALSE(fs::exists(b));
  }
}

TEST_F(HostFileTest, UniqueNamesAreNewAndMadeOfLettersAndDigits) {
  host::HostFile first, second;
  std::string one, two;
  ASSERT_EQ(first.create_unique(dir.file(".j."), 0600, one), 0);
  ASSERT_EQ(second.create_unique(dir.file(".j."), 0600, two), 0);
  EXPECT_NE(one, two);
  for (const std::string& made : {one, two}) {
    // The name handed back is the whole path, so cutting off the prefix leaves just the generated
    // suffix.
    const std::string tail = made.substr(dir.file(".j.").size());
    EXPECT_EQ(tail.size(), host::kUniqueSuffixLength) << made;
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), host::unique_suffix_char)) << made;
  }
  std::string moved;
  ASSERT_EQ(host::rename_unique(one, dir.file(".k."), moved), 0);
  EXPECT_FALSE(fs::exists(one));
  EXPECT_TRUE(fs::exists(moved));
  std::vector<std::string> names;
  ASSERT_EQ(host::names_beginning(dir.path(), ".j.", names), 0);
  // Names come back without their directory; the extra 1 skips the slash. Only `two` is left,
  // since `one` now begins with ".k.".
  EXPECT_EQ(names, std::vector<std::string>{two.substr(dir.path().size() + 1)});
}

TEST_F(HostFileTest, AnOwnFileIsLookedAtWithoutFollowingOrOpeningAnythingElse) {
  std::vector<uint8_t> bytes;
  host::FileFacts facts;
  ASSERT_EQ(host::read_own_file(a, 100, bytes, facts), 0);
  EXPECT_EQ(bytes, text);
  EXPECT_TRUE(facts.regular);
  EXPECT_EQ(facts.links, 1u);
  EXPECT_EQ(facts.size, 10);

  fs::create_symlink(a, b);
  // Code 0 means only that the facts were gathered; a caller must check them before trusting
  // `bytes`.
  ASSERT_EQ(host::read_own_file(b, 100, bytes, facts), 0);
  EXPECT_TRUE(facts.symlink);
  EXPECT_TRUE(bytes.empty()) << "the file behind the link is never read";

  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and none exists here, so a
  // regression would hang instead of failing.
  ASSERT_EQ(host::read_own_file(fifo, 100, bytes, facts), 0) << "and a FIFO never blocks";
  EXPECT_FALSE(facts.regular);

  // The link count belongs to the file, not the name, so looking at `a` reveals the second name.
  fs::create_hard_link(a, dir.file("second name"));
  ASSERT_EQ(host::read_own_file(a, 100, bytes, facts), 0);
  EXPECT_EQ(facts.links, 2u);
}

}  // namespace
}  // namespace zelmor

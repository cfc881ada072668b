// Sources that are not what they seem: the library itself, a file whose
// size reads 0 but which yields bytes, a file that shrinks while it is
// copied, a link another user put where a pattern finds it, a file swapped
// for a link while it is read. None is stored wrong, and none is passed
// over without a word.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "import_fixture.h"

namespace zelmor::test {
namespace {

class ImportSources : public ImportRun {
 protected:
  bool noticed(const std::string& ending) {
    for (const std::string& line : the_container().notices().take()) {
      if (line.starts_with("zelmor: ") && line.ends_with(ending)) return true;
    }
    return false;
  }
};

TEST_F(ImportSources, TheLibraryItselfIsNamedAndNotStored) {
  put("a.txt", text_bytes("a"));
  EXPECT_EQ(import({"*.*"}), 0);
  expect_entries({{"A.TXT", text_bytes("a")}});
  EXPECT_TRUE(noticed(": the library itself; not stored"));
}

// /proc/version reads as 0 bytes long, yet yields its text.
TEST_F(ImportSources, AFileWhoseSizeReadsZeroButYieldsBytesIsNeverStoredEmpty) {
  struct stat st {};
  if (::stat("/proc/version", &st) != 0 || st.st_size != 0) GTEST_SKIP() << "no /proc here";
  import({"/proc/version"});
  expect_entries({});
  EXPECT_TRUE(noticed("VERSION: its size reads 0 but it holds bytes; not stored"));
}

// Room is reserved for the size the source had; what it did not fill is
// given back, not left allocated behind the library's end.
TEST_F(ImportSources, ASourceThatShrinksGivesBackItsUnusedRoom) {
  constexpr size_t kSize = 8 << 20;
  put("big.txt", Bytes(kSize, 'x'));
  const std::string source = dir.file("big.txt");
  const auto shrink = [source] { ASSERT_EQ(::truncate(source.c_str(), 10), 0); };
  fault::call_nth(fault::Op::kKernelCopy, 1, shrink);
  fault::call_nth(fault::Op::kRead, 1, shrink);
  EXPECT_EQ(import({"big.txt"}), 0);
  expect_entries({{"BIG.TXT", Bytes(10, 'x')}});
  struct stat st {};
  ASSERT_EQ(::stat(container.c_str(), &st), 0);
  EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, st.st_size + (1 << 20));
}

// A link is followed where the user named it, or where only the user (or
// root) could have put it: made by the user, or in a directory no other
// user can write. One that a pattern, a DOS name or another letter case
// found elsewhere is passed over and named; the file it points to, which
// the user may read and others may not, is never stored.
TEST_F(ImportSources, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePutIt) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    const char* request;
    bool stranger_made_it;  // the link belongs to another user (needs root)
    bool shared_directory;  // its directory is group- and world-writable
    bool stored;
  } cases[] = {
      {"the user's own link, found by a pattern", "sub/*.txt", false, true, true},
      {"a stranger's link in a directory only the user writes", "sub/*.txt", true, false, true},
      {"a stranger's link, found by a pattern", "sub/*.txt", true, true, false},
      {"a stranger's link, found by its DOS name", "sub/ZZ-AGE~1.TXT", true, true, false},
      {"a stranger's link, found by another letter case", "sub/ZZ-Agenda.txt", true, true, false},
      {"a stranger's link, named as it is spelt", "sub/zz-agenda.txt", true, true, true},
  };
  put("secret", text_bytes("only the user may read this"));
  ::chmod(dir.file("secret").c_str(), 0600);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stranger_made_it && !root) {
      std::printf("skipped without root (no link can be given away): %s\n", c.what);
      continue;
    }
    std::filesystem::remove_all(dir.file("sub"));
    make_container_with({});
    bound.reset();
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    const std::string link = dir.file("sub/zz-agenda.txt");
    ASSERT_EQ(::symlink("../secret", link.c_str()), 0);
    if (c.stranger_made_it) {
      ASSERT_EQ(::lchown(link.c_str(), 64123, 64123), 0);
    }
    ASSERT_EQ(::chmod(dir.file("sub").c_str(), c.shared_directory ? 0777 : 0755), 0);

    EXPECT_EQ(import({c.request}), 0);  // as for a file passed over by its name
    if (c.stored) {
      expect_entries({{"ZZ-AGE~1.TXT", text_bytes("only the user may read this")}});
    } else {
      expect_entries({});
      EXPECT_TRUE(
          noticed("sub/ZZ-AGE~1.TXT: passed over (a link another user could have put there)"));
    }
  }
}

// The source is opened once: a file swapped for a link to another file
// once it is open (its time is being read) is stored as it was opened.
TEST_F(ImportSources, ASourceIsReadThroughTheOneDescriptorItWasOpenedWith) {
  put("a.txt", text_bytes("the file named"));
  put("secret", text_bytes("another file"));
  fault::call_nth(fault::Op::kGetTime, 1, [&] {
    ASSERT_EQ(::rename(dir.file("a.txt").c_str(), dir.file("away").c_str()), 0);
    ASSERT_EQ(::symlink("secret", dir.file("a.txt").c_str()), 0);
  });
  EXPECT_EQ(import({"*.txt"}), 0);
  expect_entries({{"A.TXT", text_bytes("the file named")}});
}

}  // namespace
}  // namespace zelmor::test

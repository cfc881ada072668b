// FindFirst/FindNext with kArchiveAttribute on a real directory: ordinary
// files only, DOS wildcard rules on the 8.3 view, sorted host-name order.
#include "platform/files/dos_find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

// Runs searches over a real directory and compares the 8.3 names, their order and the final code
// with what DOS would give. FindFirst fills a SearchRec and FindNext continues from that same
// record, so one record must be passed along until a non-zero code ends the loop. The fixture lays
// out ordinary files beside things a search must pass over, and the tests vary the pattern, the
// attributes and the files added. Some also check the host name behind an alias, or open a file
// through it.
std::vector<std::string> find_all(const std::string& pattern, int16_t* first_code = nullptr) {
  SearchRec rec;
  std::vector<std::string> names;
  int16_t code = FindFirst(pattern, kArchiveAttribute, rec);
  if (first_code) *first_code = code;
  while (code == 0) {
    names.push_back(rec.Name);
    code = FindNext(rec);
  }
  // The end code is checked only when something was found. An empty result may also come from a
  // bad path, so callers who care take the code through first_code.
  if (!names.empty()) {
    EXPECT_EQ(code, io::kNoMoreFiles);
  }
  return names;
}

using Names = std::vector<std::string>;

// Holds one entry of each sort the search has to judge: names in both cases, a name too long for
// 8.3, a dot-name, directories, a fifo, and links with and without a target.
class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.txt", "A.TXT", "notes.doc", "README", "CONTRIBUTING.md", "zeta.md",
                             ".profile", "sub/inner.txt"}) {
      // The directory has to exist before the file inside it can be written.
      if (std::string(name).find('/') != std::string::npos) mkdir("sub", 0755);
      test::write_bytes(dir.file(name), test::text_bytes(name));
    }
    mkdir("dir.txt", 0755);
    // The special entries all end in .txt, so a *.txt pattern matches them by name and only their
    // kind can keep them out. The link to A.TXT counts as an ordinary file; the dangling one does
    // not.
    mkfifo("pipe.txt", 0644);
    symlink("A.TXT", "link.txt");
    symlink("nowhere.txt", "dangling.txt");
  }
  test::TempDir dir;
};

TEST_F(DosFindTest, OrdinaryFilesOnlyInSortedHostOrder) {
  // Host order is bytewise: upper case before lower case.
  EXPECT_EQ(find_all("*.*"),
            (Names{"A.TXT", "CONTRI~1.MD", "README", "B.TXT", "LINK.TXT", "NOTES.DOC", "ZETA.MD"}));
}

TEST_F(DosFindTest, PatternsFollowTheFieldRules) {
  struct Case {
    const char* pattern;
    Names found;
  };
  // Name and extension are matched as separate fields. "?.TXT" leaves out LINK.TXT because one ?
  // covers one letter, and "SUB/I*" finds nothing because without a dot the extension must be
  // blank, while INNER has TXT.
  const Case cases[] = {
      {"*.txt", {"A.TXT", "B.TXT", "LINK.TXT"}},
      {"*", {"README"}},  // no dot: a blank extension
      {"*.md", {"CONTRI~1.MD", "ZETA.MD"}},
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"n*.d?c", {"NOTES.DOC"}},
      {"readme", {"README"}},
      {"sub\\*.*", {"INNER.TXT"}},
      {"SUB/I*", {}},
      {"*.exe", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_all(c.pattern), c.found) << c.pattern;
}

TEST_F(DosFindTest, ALongNameAsSpeltFindsItsFile) {
  // The name has 12 letters before the dot and cannot be an 8.3 name, so it is matched against the
  // host name. The answer still comes back as the alias.
  EXPECT_EQ(find_all("CONTRIBUTING.md"), Names{"CONTRI~1.MD"});
  EXPECT_EQ(find_all("contributing.md"), Names{"CONTRI~1.MD"});
  EXPECT_EQ(find_all(dir.path() + "/CONTRIBUTING.md"), Names{"CONTRI~1.MD"});
}

TEST_F(DosFindTest, FailureCodes) {
  struct Case {
    const char* pattern;
    int16_t code;
  };
  // A directory that cannot be reached gives kPathNotFound. A reachable one with nothing suitable
  // gives kNoMoreFiles, even when an entry of exactly that name exists, as with .profile or
  // dir.txt.
  const Case cases[] = {
      {"*.xyz", io::kNoMoreFiles},    {"nowhere\\*.*", io::kPathNotFound},
      {"c:*.*", io::kPathNotFound},   {"C:\\*.TXT", io::kPathNotFound},
      {".profile", io::kNoMoreFiles}, {"dir.txt", io::kNoMoreFiles},
      {"pipe.txt", io::kNoMoreFiles}, {"dangling.txt", io::kNoMoreFiles},
  };
  for (const auto& c : cases) {
    int16_t code = 0;
    EXPECT_TRUE(find_all(c.pattern, &code).empty()) << c.pattern;
    EXPECT_EQ(code, c.code) << c.pattern;
  }
}

TEST_F(DosFindTest, TheDirectoryBitAddsDirectories) {
  SearchRec rec;
  Names names;
  // The bit widens the search and does not replace the files: DIR.TXT and SUB join the list at
  // their sorted places. The fifo, the dangling link and the dot-name stay out.
  for (int16_t code = FindFirst("*.*", kArchiveAttribute | kDirectoryAttribute, rec); code == 0;
       code = FindNext(rec)) {
    names.push_back(rec.Name);
  }
  EXPECT_EQ(names, (Names{"A.TXT", "CONTRI~1.MD", "README", "B.TXT", "DIR.TXT", "LINK.TXT",
                          "NOTES.DOC", "SUB", "ZETA.MD"}));
}

// Aliases follow the sorted host names, not the order the files were made
// in, and they open the files they stand for.
TEST_F(DosFindTest, AliasesFollowSortedHostNames) {
  test::write_bytes(dir.file("long name b.txt"), test::text_bytes("b"));
  test::write_bytes(dir.file("long name a.txt"), test::text_bytes("a"));
  EXPECT_EQ(find_all("LONG*.*"), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
  EXPECT_EQ(find_all("LONG*.*"), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT"})) << "stable";
  // The file ending in "b" was made first but sorts second, so ~2 must open it.
  DosFile f("LONGNA~2.TXT");
  ASSERT_EQ(f.Reset(), 0);
  uint8_t byte = 0;
  ASSERT_EQ(f.BlockRead(&byte, 1), 0);
  EXPECT_EQ(byte, 'b');
}

TEST_F(DosFindTest, EachNameFoundCarriesItsHostName) {
  test::write_bytes(dir.file("Release notes 2024.txt"), test::text_bytes("4"));
  test::write_bytes(dir.file("Release notes 2023.txt"), test::text_bytes("3"));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const auto found = [](const std::string& pattern) {
    SearchRec rec;
    Pairs pairs;
    for (int16_t code = FindFirst(pattern, kArchiveAttribute, rec); code == 0;
         code = FindNext(rec)) {
      pairs.emplace_back(rec.Name, rec.HostName);
    }
    // The record is read after the failing call, so this shows that the end of a search clears the
    // host name and leaves no stale one from the last match.
    EXPECT_TRUE(rec.HostName.empty()) << "no host name after the last";
    return pairs;
  };
  EXPECT_EQ(found("*.txt"), (Pairs{{"A.TXT", "A.TXT"},
                                   {"RELEAS~1.TXT", "Release notes 2023.txt"},
                                   {"RELEAS~2.TXT", "Release notes 2024.txt"},
                                   {"B.TXT", "b.txt"},
                                   {"LINK.TXT", "link.txt"}}));
  // Only one file matches, yet its alias is still ~2. Numbers are given over the whole directory,
  // not over the matches, so a name found by one pattern can be used with another.
  EXPECT_EQ(found("release notes 2024.TXT"), (Pairs{{"RELEAS~2.TXT", "Release notes 2024.txt"}}));
  EXPECT_EQ(found("contri~1.md"), (Pairs{{"CONTRI~1.MD", "CONTRIBUTING.md"}}));
}

TEST_F(DosFindTest, FindNextAfterTheEndKeepsAnsweringNoMoreFiles) {
  SearchRec rec;
  ASSERT_EQ(FindFirst("A.TXT", kArchiveAttribute, rec), 0);
  EXPECT_EQ(rec.Name, "A.TXT");
  EXPECT_EQ(FindNext(rec), io::kNoMoreFiles);
  EXPECT_EQ(FindNext(rec), io::kNoMoreFiles);
}

}  // namespace
}  // namespace zelmor

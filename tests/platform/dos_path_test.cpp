// Resolving DOS names on a real directory: exact host names, 8.3 names in any
// case, aliases, both separators, drive letters, and names DOS cannot spell.
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using dospath::Kind;

// Checks how a DOS name becomes a host path, and what is reported when it cannot. Each call to
// dospath::resolve yields a code, a kind and a host path, and the tests compare these for names
// spelt exactly, in another case, or as an alias. The fixture builds a small tree with mixed case,
// long names and a dot-name, and single tests add entries to make names collide. A last group
// checks the same answers through DosFile::host_path and the drive letter test on its own.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("Docs", 0755);
    mkdir("Docs/Long Directory", 0755);
    // The names are DOS-safe only in part: README.TXT and notes.txt fit 8.3, while the long ones
    // can be reached in capitals only through an alias or a match that ignores case.
    for (const char* name : {"README.TXT", "notes.txt", "CONTRIBUTING.md", "Docs/Guide.txt",
                             "Docs/Long Directory/deep file.txt", ".hidden"}) {
      test::write_bytes(dir.file(name), test::text_bytes(name));
    }
  }
  test::TempDir dir;
};

TEST_F(DosPathTest, NamesResolveToTheirHostFiles) {
  struct Case {
    const char* dos;
    const char* host;
  };
  // Each part of a path is resolved by itself, so aliases, long names and both separators may mix
  // in one name. The host path takes the spelling found on disk, but "." and ".." are carried over
  // and not folded away.
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"NOTES.TXT", "notes.txt"},
      {"Notes.Txt  ", "notes.txt"},  // trailing blanks of a stored name mean nothing
      {"NOTES.TXT.", "notes.txt"},   // nor does a trailing dot
      {"CONTRIBUTING.md", "CONTRIBUTING.md"},
      {"contributing.MD", "CONTRIBUTING.md"},
      {"CONTRI~1.MD", "CONTRIBUTING.md"},
      {"contri~1.md", "CONTRIBUTING.md"},
      {"DOCS\\GUIDE.TXT", "Docs/Guide.txt"},
      {"docs/guide.txt", "Docs/Guide.txt"},
      {"DOCS\\LONGDI~1\\DEEPFI~1.TXT", "Docs/Long Directory/deep file.txt"},
      {"docs/Long Directory\\deep file.txt", "Docs/Long Directory/deep file.txt"},
      {".\\docs\\..\\README.TXT", "./Docs/../README.TXT"},
  };
  for (const auto& c : cases) {
    const auto r = dospath::resolve(c.dos);
    EXPECT_EQ(r.code, 0) << c.dos;
    EXPECT_EQ(r.kind, Kind::kFile) << c.dos;
    EXPECT_EQ(r.host, c.host) << c.dos;
  }
}

TEST_F(DosPathTest, AbsolutePathsStartAtTheRoot) {
  const std::string dos = dir.path() + "\\DOCS\\guide.TXT";
  const auto r = dospath::resolve(dos);
  EXPECT_EQ(r.kind, Kind::kFile);
  EXPECT_EQ(r.host, dir.path() + "/Docs/Guide.txt");
}

TEST_F(DosPathTest, NamesThatNameNothing) {
  struct Case {
    const char* dos;
    int16_t code;
    Kind kind;
  };
  // Code and kind must be read together. kOk with kMissing means the directory is there and the
  // name is free to be created; a failing code means the name cannot be used. A wildcard counts as
  // a missing path in a directory part, but as a missing file in the last part.
  const Case cases[] = {
      {"C:\\README.TXT", io::kPathNotFound, Kind::kMissing},
      {"c:readme.txt", io::kPathNotFound, Kind::kMissing},
      {"NOWHERE\\README.TXT", io::kPathNotFound, Kind::kMissing},
      {"README.TXT\\X", io::kPathNotFound, Kind::kMissing},  // a file is no directory
      {"D*CS\\GUIDE.TXT", io::kPathNotFound, Kind::kMissing},
      {"", io::kFileNotFound, Kind::kMissing},
      {"R*.TXT", io::kFileNotFound, Kind::kMissing},
      {".HIDDEN", io::kOk, Kind::kMissing},  // a dot-name only as the host spells it
      {"DOCS\\", io::kFileNotFound, Kind::kMissing},
      {"MISSING.TXT", io::kOk, Kind::kMissing},  // nothing there, but creatable
      {"DOCS", io::kOk, Kind::kDirectory},
  };
  for (const auto& c : cases) {
    const auto r = dospath::resolve(c.dos);
    EXPECT_EQ(r.code, c.code) << c.dos;
    EXPECT_EQ(r.kind, c.kind) << c.dos;
  }
}

TEST_F(DosPathTest, HostPathsThroughDotDirectoriesResolve) {
  mkdir(".config", 0755);
  test::write_bytes(dir.file(".config/zelmor"), test::text_bytes("x"));
  const std::string host = dir.path() + "/.config/zelmor";
  EXPECT_EQ(dospath::resolve(host).kind, Kind::kFile);
  EXPECT_EQ(dospath::resolve(".hidden").kind, Kind::kFile);
  // Dot-names match only as the host spells them, so .CONFIG does not find .config, and the
  // failure is one of path because it is a directory part.
  EXPECT_EQ(dospath::resolve(".CONFIG\\ZELMOR").code, io::kPathNotFound);
}

TEST_F(DosPathTest, ExactSpellingWinsOverACaseTwin) {
  // Both files want the 8.3 name README.TXT. The upper-case one sorts first and keeps it, and the
  // lower-case one becomes README~1.TXT. This needs a host file system that tells case apart.
  test::write_bytes(dir.file("readme.txt"), test::text_bytes("lower"));
  EXPECT_EQ(dospath::resolve("readme.txt").host, "readme.txt");
  EXPECT_EQ(dospath::resolve("README.TXT").host, "README.TXT");
  EXPECT_EQ(dospath::resolve("README~1.TXT").host, "readme.txt");
  EXPECT_EQ(dospath::resolve("Readme.Txt").host, "README.TXT");  // the 8.3 name's owner
}

TEST_F(DosPathTest, MissingNamesAreCreatedAsSpelt) {
  const auto r = dospath::resolve("docs\\New File.Txt ");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.kind, Kind::kMissing);
  // The existing directory takes its host spelling, while the new name keeps its case and its
  // inner blank and loses only the trailing one.
  EXPECT_EQ(r.host, "Docs/New File.Txt");
}

TEST_F(DosPathTest, BindingsReportTheirHostPath) {
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"contri~1.md", "CONTRIBUTING.md"},
      {"docs\\new.txt", "Docs/new.txt"},  // what a Rewrite would create
      {"C:\\README.TXT", ""},
      {"NOWHERE\\X", ""},
      {"*.TXT", ""},
  };
  // No binding is opened here: the host path comes from the name alone, and is empty when the name
  // could not be used.
  for (const auto& c : cases) EXPECT_EQ(DosFile(c.dos).host_path(), c.host) << c.dos;
}

TEST(DriveLetter, OnlyALetterAndAColon) {
  EXPECT_TRUE(dospath::has_drive_letter("c:"));
  EXPECT_TRUE(dospath::has_drive_letter("Z:\\x"));
  EXPECT_FALSE(dospath::has_drive_letter("1:\\x"));
  // The colon must be the second character, straight after a single letter.
  EXPECT_FALSE(dospath::has_drive_letter("ab:c"));
  EXPECT_FALSE(dospath::has_drive_letter("c"));
}

}  // namespace
}  // namespace zelmor

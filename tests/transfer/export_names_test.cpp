// Stored names from a crafted record: a file is only ever written under a
// name the import could have stored (upper-case 8.3). Any other stored name
// is written under the import's alias of it, said on standard error, and
// the other entries go on.
#include <filesystem>

#include "export_fixture.h"
#include "transfer/export_name.h"

namespace zelmor::test {
namespace {

using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

struct HostileName {
  const char* label;
  std::string raw;    // as it stands in the record
  std::string alias;  // the name it is written under
  std::string shown;  // the stored name as standard error shows it
};

class ExportHostileNameTest : public ExportTest,
                              public ::testing::WithParamInterface<HostileName> {};

TEST_P(ExportHostileNameTest, IsWrittenUnderItsAliasAndNamedOnStandardError) {
  const HostileName& c = GetParam();
  const Stored good = stored("GOOD.TXT", text_bytes("good"));
  const Stored evil{c.raw, text_bytes("evil")};
  store({good, evil});
  const Bytes container = read_bytes(container_path());
  ASSERT_TRUE(run(1, 2));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting GOOD.TXT", "Exporting " + c.alias}));
  EXPECT_EQ(files(), (Names{"GOOD.TXT", c.alias}));
  expect_exported(c.alias, evil);
  EXPECT_EQ(lib->notices().take(),
            (Lines{"zelmor: " + c.shown + ": no upper-case 8.3 name; written as " + c.alias}));
  EXPECT_EQ(read_bytes(container_path()), container);
  EXPECT_EQ(Names(), [&] {
    Names box;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("box"))) {
      if (e.path().filename() != "LIB.EXE") box.insert(e.path().filename());
    }
    return box;
  }());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../EVIL.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportHostileNameTest,
    ::testing::Values(
        HostileName{"ParentSlash", "../EVIL.TXT", "_EVIL~1.TXT", "../EVIL.TXT"},
        HostileName{"ParentBackslash", "..\\EVIL.TXT", "_EVIL~1.TXT", "..\\EVIL.TXT"},
        HostileName{"IntoSubdirectory", "box/LIB.EXE", "BOX_LI~1.EXE", "box/LIB.EXE"},
        HostileName{"IntoSubdirectoryDos", "BOX\\LIB.EXE", "BOX_LI~1.EXE", "BOX\\LIB.EXE"},
        HostileName{"Absolute", "/tmp/EVIL", "_TMP_E~1", "/tmp/EVIL"},
        HostileName{"DriveColon", "C:EVIL.TXT", "C_EVIL~1.TXT", "C:EVIL.TXT"},
        HostileName{"Dot", ".", "_~1", "."}, HostileName{"DotDot", "..", "_~1", ".."},
        HostileName{"DotDotPadded", "..          ", "_~1", ".."},
        HostileName{"HiddenFile", ".PROFILE", "PROFIL~1", ".PROFILE"},
        HostileName{"AllSpaces", "            ", "_~1", ""},
        HostileName{"ControlCharacter", "A\tB.TXT", "A_B~1.TXT", "A^IB.TXT"},
        HostileName{"LineEnd", "A.TXT\n", "A~1.TXT", "A.TXT^J"},
        HostileName{"Delete", "A\x7f.TXT", "A_~1.TXT", "A^?.TXT"},
        HostileName{"Wildcard", "*.TXT", "_~1.TXT", "*.TXT"},
        HostileName{"QuestionMark", "A?.TXT", "A_~1.TXT", "A?.TXT"},
        HostileName{"LowerCase", "imp.txt", "IMP~1.TXT", "imp.txt"},
        HostileName{"NoExtension", "config", "CONFIG~1", "config"},
        HostileName{"Underscore", "id_rsa", "ID_RSA~1", "id_rsa"},
        HostileName{"Option", "-rf", "-RF~1", "-rf"},
        HostileName{"Spaces", "a b c", "ABC~1", "a b c"},
        HostileName{"SpaceInside", "MY NOTE.TXT ", "MYNOTE~1.TXT", "MY NOTE.TXT"},
        HostileName{"TooLong", "LONGERNAME.T", "LONGER~1.T", "LONGERNAME.T"},
        HostileName{"Device", "CON.TXT", "CON~1.TXT", "CON.TXT"},
        HostileName{"RawBytes", "\xff\xfe", "__~1", " \xE2\x96\xA0"},
        HostileName{"CodePage437Csi", "\x9b", "_~1", "\xC2\xA2"},
        HostileName{"CodePage437Letters", "\x90T\x82.TXT", "T~1.TXT", "\xC3\x89T\xC3\xA9.TXT"}),
    [](const auto& row) { return std::string(row.param.label); });

// One name the import could not have stored used to stop "Export All"
// before anything was written.
TEST_F(ExportTest, AHostileNameNeverStopsTheOtherEntries) {
  const Stored good = stored("GOOD.TXT", text_bytes("good"));
  const Stored evil{"../EVIL.TXT", text_bytes("evil")};
  const Stored later = stored("LATER.TXT", text_bytes("l"));
  store({good, evil, later});
  ASSERT_TRUE(run(1, 3));
  expect_exported("GOOD.TXT", good);
  expect_exported("_EVIL~1.TXT", evil);
  expect_exported("LATER.TXT", later);
  EXPECT_EQ(files(), (Names{"GOOD.TXT", "_EVIL~1.TXT", "LATER.TXT"}));
}

// An alias never takes a stored name nor a name this run has used, so it
// never replaces another entry's file; the stored form of a name (a leading
// "-" too) is written as it is.
TEST_F(ExportTest, AnAliasTakesTheSmallestNumberNoOtherNameHas) {
  const Stored lower = stored("imp.txt", text_bytes("1"));
  const Stored alias_stored = stored("IMP~1.TXT", text_bytes("2"));
  const Stored mixed = stored("Imp.txt", text_bytes("3"));
  const Stored option = stored("-RF", text_bytes("4"));
  const Stored later = stored("IMP~3.TXT", text_bytes("5"));
  store({lower, alias_stored, mixed, option, later});
  ASSERT_TRUE(run(1, 5));
  expect_exported("IMP~2.TXT", lower);
  expect_exported("IMP~1.TXT", alias_stored);
  expect_exported("IMP~4.TXT", mixed);
  expect_exported("-RF", option);
  expect_exported("IMP~3.TXT", later);
  EXPECT_EQ(files(), (Names{"IMP~1.TXT", "IMP~2.TXT", "IMP~3.TXT", "IMP~4.TXT", "-RF"}));
  EXPECT_EQ(lib->notices().take(),
            (Lines{"zelmor: imp.txt: no upper-case 8.3 name; written as IMP~2.TXT",
                   "zelmor: Imp.txt: no upper-case 8.3 name; written as IMP~4.TXT"}));
}

TEST(ExportNameTest, TrimsOnlyTrailingSpaces) {
  EXPECT_EQ(trimmed_name("NOTES.TXT   "), "NOTES.TXT");
  EXPECT_EQ(trimmed_name(" A B "), " A B");
  EXPECT_EQ(trimmed_name("    "), "");
  EXPECT_EQ(trimmed_name("A.TXT\t"), "A.TXT\t");
}

// A long name is written only when it reads as what it is and is no
// option to the next command it is handed to.
TEST(ExportNameTest, PlainFileNames) {
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"Apache License 2.0.txt", true},
      {"\xC3\x9Cn\xC3\xAF"
       "c\xC3\xB6"
       "d\xC3\xA9.txt",
       true},
      {"a-b.txt", true},
      {"", false},
      {"-rf", false},
      {".profile", false},
      {"..", false},
      {"a/b", false},
      {"a\tb", false},
      {"a\x7F", false},
      {"a\xC2\x9B", false},
      {"\xff\xfe", false},
      {"txt\xE2\x80\xAE.exe", false},
      {"a\xE2\x80\x8B", false},
      {"a\xE2\x80\x8D", false},
      {"a\xE2\x80\x8F", false},
      {"a\xE2\x81\xA6", false},
      {"a\xEF\xBB\xBF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace zelmor::test

// Stored names from a crafted record: only a plain file name of the current
// directory is ever written; anything else ends the run with "file write
// error" before anything at all is created for that entry.
#include <cerrno>

#include "export_fixture.h"
#include "transfer/export_name.h"

namespace zelmor::test {
namespace {

using Names = std::set<std::string>;

struct HostileName {
  const char* label;
  std::string raw;  // as it stands in the record
};

class ExportHostileNameTest : public ExportTest,
                              public ::testing::WithParamInterface<HostileName> {};

TEST_P(ExportHostileNameTest, EndsWithWriteErrorBeforeCreatingAnything) {
  store({stored("GOOD.TXT", text_bytes("good")), Stored{GetParam().raw, text_bytes("evil")}});
  const Bytes container = read_bytes(container_path());
  // Were room reserved for it, that would fail with "disk full".
  fault::fail_nth(fault::Op::kReserve, 1, ENOSPC);
  EXPECT_FALSE(run(2, 2));
  EXPECT_EQ(ended_with, 2);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(files(), Names{});
  EXPECT_EQ(read_bytes(container_path()), container);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../EVIL.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportHostileNameTest,
    ::testing::Values(
        HostileName{"ParentSlash", "../EVIL.TXT"}, HostileName{"ParentBackslash", "..\\EVIL.TXT"},
        HostileName{"IntoSubdirectory", "box/LIB.EXE"},
        HostileName{"IntoSubdirectoryDos", "BOX\\LIB.EXE"}, HostileName{"Absolute", "/tmp/EVIL"},
        HostileName{"DriveColon", "C:EVIL.TXT"}, HostileName{"Dot", "."},
        HostileName{"DotDot", ".."}, HostileName{"DotDotPadded", "..          "},
        HostileName{"HiddenFile", ".PROFILE"}, HostileName{"Empty", ""},
        HostileName{"AllSpaces", "            "}, HostileName{"ControlCharacter", "A\tB.TXT"},
        HostileName{"LineEnd", "A.TXT\n"}, HostileName{"Delete", "A\x7f.TXT"},
        HostileName{"Wildcard", "*.TXT"}, HostileName{"QuestionMark", "A?.TXT"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST_F(ExportTest, HostileNameAfterGoodEntriesKeepsThemAndStops) {
  const Stored good = stored("GOOD.TXT", text_bytes("good"));
  store({good, Stored{"../EVIL.TXT", text_bytes("evil")}, stored("LATER.TXT", text_bytes("l"))});
  EXPECT_FALSE(run(1, 3));
  EXPECT_EQ(ended_with, 2);
  expect_exported("GOOD.TXT", good);
  EXPECT_EQ(files(), Names{"GOOD.TXT"});
}

// Names a DOS directory search could have given: spaces inside, a trailing
// dot, code page 437 letters.
TEST_F(ExportTest, UnusualButPlainNamesAreExported) {
  const Stored spaced = stored("A B.TXT", text_bytes("1"));
  const Stored accented = stored("\x90T\x82.TXT", text_bytes("2"));
  const Stored no_extension = stored("README", text_bytes("3"));
  store({spaced, accented, no_extension});
  ASSERT_TRUE(run(1, 3));
  expect_exported("A B.TXT", spaced);
  expect_exported("\x90T\x82.TXT", accented);
  expect_exported("README", no_extension);
}

TEST(ExportNameTest, TrimsOnlyTrailingSpaces) {
  EXPECT_EQ(trimmed_name("NOTES.TXT   "), "NOTES.TXT");
  EXPECT_EQ(trimmed_name(" A B "), " A B");
  EXPECT_EQ(trimmed_name("    "), "");
  EXPECT_EQ(trimmed_name("A.TXT\t"), "A.TXT\t");
}

}  // namespace
}  // namespace zelmor::test

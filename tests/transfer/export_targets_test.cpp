// Which file an export writes: a target is the file of exactly the name
// written, never one the DOS view would match case-blind or by its alias, and
// a file this run has already written is replaced only as a plain export of
// two entries of one stored name always did (and then said on stderr).
#include <sys/stat.h>

#include "export_fixture.h"

namespace zelmor::test {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

class ExportTargets : public ExportTest {
 protected:
  // As store, with descriptions (the long names an import keeps).
  void store_described(const std::vector<std::pair<Stored, std::string>>& entries) {
    std::vector<StoredEntry> built;
    for (const auto& [s, description] : entries) {
      StoredEntry e = stored_entry(s.raw_name, s.data);
      e.time = s.time;
      e.description = description;
      built.push_back(e);
    }
    std::filesystem::create_directory(dir.file("box"));
    write_bytes(container_path(), build_container(fake_image(), built).bytes);
    bind(container_path());
  }
  ::testing::AssertionResult run_names(ExportNames names) {
    const auto code = end_code([&] { export_entries(console, *lib, 1, lib->count(), names); });
    ended_with = code.value_or(0);
    if (!code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "run ended with code " << ended_with;
  }
  std::vector<std::string> notices() { return lib->notices().take(); }
};

// A file whose name is not exactly the target's is another user's file: it
// is neither replaced nor announced as on disk.
TEST_F(ExportTargets, OnlyAFileOfExactlyTheNameIsReplaced) {
  const struct {
    const char* stored;
    const char* on_disk;
  } cases[] = {
      {"NOTES.TXT", "notes.txt"},
      {"NOTES.TXT", "Notes.Txt"},
      {"IMPORT~1.TXT", "important notes.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    for (const std::string& name : files()) std::filesystem::remove(name);
    const Stored entry = stored(c.stored, text_bytes("stored"));
    store({entry});
    write_bytes(c.on_disk, text_bytes("someone's own file"));
    const size_t before = lines().size();
    ASSERT_TRUE(run(1, 1));
    const Lines all = lines();
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(before), all.end()),
              (Lines{std::string("Exporting ") + c.stored}));
    EXPECT_EQ(read_bytes(c.on_disk), text_bytes("someone's own file"));
    expect_exported(c.stored, entry);
    EXPECT_EQ(files(), (Names{c.stored, c.on_disk}));
  }
}

// readme.TXT and readme.txt stored as README.TXT and README~1.TXT: each comes
// back under its own name.
TEST_F(ExportTargets, LongNamesDifferingOnlyInCaseAreTwoFiles) {
  const Stored big = stored("README.TXT", Bytes(25000, 'b'));
  const Stored small = stored("README~1.TXT", text_bytes("seventeen bytes!!"));
  store_described({{big, ""}, {small, "readme.txt"}});
  ASSERT_TRUE(run_names(ExportNames::kLongNames));
  EXPECT_EQ(lines(),
            (Lines{"---Escape to exit---", "Exporting README.TXT", "Exporting readme.txt"}));
  expect_exported("README.TXT", big);
  expect_exported("readme.txt", small);
  EXPECT_EQ(files(), (Names{"README.TXT", "readme.txt"}));
  EXPECT_TRUE(notices().empty());
}

// Two entries giving back one long name: the second is written under its
// stored name, and stderr says why.
TEST_F(ExportTargets, ALongNameThisRunWroteIsNeverReplaced) {
  const Stored first = stored("AB~1.TXT", text_bytes("first"));
  const Stored second = stored("AB~2.TXT", text_bytes("second"));
  store_described({{first, "a b.txt"}, {second, "a b.txt"}});
  ASSERT_TRUE(run_names(ExportNames::kLongNames));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting a b.txt", "Exporting AB~2.TXT"}));
  expect_exported("a b.txt", first);
  expect_exported("AB~2.TXT", second);
  EXPECT_EQ(notices(),
            (Lines{"zelmor: AB~2.TXT: a b.txt was written by an earlier entry; kept its stored "
                   "name"}));
}

// A long name starting with "-" would be an option to the next command it
// is handed to: the entry keeps its stored name. A stored name the import
// could not have stored gives back no long name and is written under its
// alias, as without the option.
TEST_F(ExportTargets, ALongNameThatIsNoPlainFileNameIsNotWritten) {
  const Stored option = stored("-RF~1", text_bytes("option"));
  const Stored lower = stored("ab.txt", text_bytes("lower"));
  store_described({{option, "-rf"}, {lower, "a b.txt"}});
  ASSERT_TRUE(run_names(ExportNames::kLongNames));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting -RF~1", "Exporting AB~1.TXT"}));
  expect_exported("-RF~1", option);
  expect_exported("AB~1.TXT", lower);
  EXPECT_EQ(files(), (Names{"-RF~1", "AB~1.TXT"}));
  EXPECT_EQ(notices(), (Lines{"zelmor: -RF~1: -rf is no plain file name; kept its stored name",
                              "zelmor: ab.txt: no upper-case 8.3 name; written as AB~1.TXT"}));
}

TEST_F(ExportTargets, OneStoredNameTwiceTheLaterEntryIsKeptAndSaidSo) {
  const Stored first = stored("SAME.TXT", text_bytes("first version"));
  const Stored second = stored("SAME.TXT", text_bytes("second"), PackTime({2001, 2, 3, 4, 5, 6}));
  store({first, second});
  for (const ExportNames names : {ExportNames::kStored, ExportNames::kLongNames}) {
    std::filesystem::remove("SAME.TXT");
    const size_t before = lines().size();
    ASSERT_TRUE(run_names(names));
    const Lines all = lines();
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(before), all.end()),
              (Lines{"---Escape to exit---", "Exporting SAME.TXT", "SAME.TXT already on disk"}));
    expect_exported("SAME.TXT", second);
    EXPECT_EQ(notices(), (Lines{"zelmor: SAME.TXT: written twice; the later entry kept"}));
  }
}

// The replacement is a new file of the exporting user: the target's
// permission bits carry over, its set-user-ID and set-group-ID bits never.
TEST_F(ExportTargets, TheReplacementNeverCarriesSetIdBits) {
  const Stored tool = stored("TOOL.TXT", text_bytes("stored"));
  store({tool});
  write_bytes("TOOL.TXT", text_bytes("old"));
  ASSERT_EQ(::chmod("TOOL.TXT", 06755), 0);
  ASSERT_TRUE(run(1, 1));
  expect_exported("TOOL.TXT", tool);
  struct stat st {};
  ASSERT_EQ(::stat("TOOL.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// In a shared directory another user renames the temporary away once it is
// written and puts a link to one of this user's files in its place. The
// export fails and names the file it did not write; the linked file keeps
// its bytes and mode, and the target is neither replaced nor made a link.
TEST_F(ExportTargets, ALinkPutInTheTemporarysPlaceChangesNoOtherFile) {
  store({stored("NOTES.TXT", text_bytes("stored"))});
  write_bytes("NOTES.TXT", text_bytes("old notes"));
  ASSERT_EQ(::chmod("NOTES.TXT", 0644), 0);
  write_bytes("SECRET", text_bytes("the user's secret"));
  ASSERT_EQ(::chmod("SECRET", 0600), 0);
  // The date is set just before the commit: the last step before it.
  fault::call_nth(fault::Op::kSetTime, 1, [&] {
    for (const std::string& name : files()) {
      if (name == "NOTES.TXT" || name == "SECRET") continue;
      ASSERT_EQ(::rename(name.c_str(), "AWAY"), 0);
      ASSERT_EQ(::symlink("SECRET", name.c_str()), 0);
    }
  });
  EXPECT_FALSE(run(1, 1));
  EXPECT_EQ(ended_with, 2);
  EXPECT_TRUE(end_reason.starts_with(dir.file("NOTES.TXT") + ": not written")) << end_reason;
  struct stat st {};
  ASSERT_EQ(::stat("SECRET", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(read_bytes("SECRET"), text_bytes("the user's secret"));
  EXPECT_FALSE(std::filesystem::is_symlink("NOTES.TXT"));
  EXPECT_EQ(read_bytes("NOTES.TXT"), text_bytes("old notes"));
}

}  // namespace
}  // namespace zelmor::test

// Tending a library from the command line, as a script does it: the real
// container run as a process on a library built from parts; its standard
// error, its status, the record it leaves and the bytes --cat gives back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "shell/process.h"
#include "store/record.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// 2026-12-16 13:45:58
constexpr int32_t kTime = (46 << 25) | (12 << 21) | (16 << 16) | (13 << 11) | (45 << 5) | 29;

// Each test starts from a library of five texts, T1.TXT to T5.TXT, of 1007, 2007, 3007, 4007 and
// 5007 bytes, 15035 in all. The sums of used and free bytes expected below follow from these
// sizes.
class Tending : public ::testing::Test {
 protected:
  test::TempDir dir;
  const Bytes image = test::read_bytes(ZELMOR_IMAGE);
  const std::string lib = dir.file("lib");
  std::vector<test::StoredEntry> entries;

  void SetUp() override {
    for (int i = 1; i <= 5; ++i) {
      test::StoredEntry e = test::stored_entry(test::padded_name("T" + std::to_string(i) + ".TXT"),
                                               test::sample_text(1000 * i + 7, i));
      e.time = kTime;
      // Description, colour and marked page differ from entry to entry, so a field that ends up
      // with the wrong text shows: entry 3 has "text 3", colour 3 and page 4.
      e.description = "text " + std::to_string(i);
      e.text_colour = static_cast<uint8_t>(i);
      e.marked_page = static_cast<uint16_t>(i + 1);
      entries.push_back(e);
    }
    store(entries);
  }

  // Replaces the whole library file, so a test may call it again with another list of entries. The
  // execute permission is needed because run() starts this very file.
  void store(const std::vector<test::StoredEntry>& stored) {
    test::write_bytes(lib, test::build_library(image, stored).bytes);
    chmod(lib.c_str(), 0755);
  }

  // The program runs with the temporary directory as its working directory, so bare file names in
  // args mean files there. input is what it reads from standard input; the tests that store files
  // pass "x" as the key.
  test::ProcessResult run(const std::string& args, const std::string& input = "") {
    return test::run_process(lib, args, dir.path(), input);
  }

  // A compaction's new file is left beside the library.
  bool compaction_file_left() const {
    // The prefix contains the library's own file name, "lib", so this finds nothing for a library
    // under another name.
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().starts_with(".lib.zelmor-compact")) return true;
    }
    return false;
  }

  // Decodes the record straight from the file, without the program under test. The file must hold
  // at least the image and kRecordSize bytes after it, as the copy does not check the length.
  file_record_type record() const {
    const Bytes bytes = test::read_bytes(lib);
    RecordBytes raw{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
                raw.begin());
    return decode_record(raw);
  }

  std::vector<std::string> names() const {
    const file_record_type r = record();
    std::vector<std::string> out;
    for (int k = 1; k <= count_files(r); ++k) {
      std::string name = r[k].name.str();
      // Stored names are padded with spaces: "T1.TXT" followed by blanks becomes "T1.TXT". For a
      // name of blanks alone the search gives npos, npos + 1 is 0, and the whole name is erased.
      out.push_back(name.erase(name.find_last_not_of(' ') + 1));
    }
    return out;
  }

  std::string text(const Bytes& bytes) const { return {bytes.begin(), bytes.end()}; }
};

TEST_F(Tending, RemoveTakesNumbersAsListedBeforeAndBlanksTheFreedSlots) {
  const file_record_type before = record();
  const int64_t size_before = static_cast<int64_t>(fs::file_size(lib));
  // Entry 1 is named twice, as t1.txt and as 1, and must go only once. If numbers were counted
  // anew after each removal, the later 1 would hit T2.TXT. The unknown name makes the status 1 but
  // does not hold back the other removals.
  const auto result = run("--remove 3 t1.txt 1 nosuch");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zelmor: nosuch: no such entry\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"T2.TXT", "T4.TXT", "T5.TXT"}));
  const file_record_type after = record();
  EXPECT_EQ(after[1], before[2]) << "an entry keeps every field, its offset too";
  // With 1 and 3 gone, the old entries 2, 4 and 5 move up to slots 1, 2 and 3, which leaves slots
  // 4 and 5 to be blanked.
  EXPECT_EQ(after[3], before[5]);
  EXPECT_EQ(after[4], blank_record()[4]);
  EXPECT_EQ(after[5], blank_record()[5]);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(lib)), size_before) << "only the record changes";
  // The texts have not moved in the file, so the offsets carried along with the entries must still
  // lead to them.
  for (const int i : {2, 4, 5}) {
    EXPECT_EQ(run("--cat T" + std::to_string(i) + ".TXT").out, text(entries[i - 1].data)) << i;
  }
}

TEST_F(Tending, RemovingMostOfTheLibrarySuggestsACompaction) {
  // This frees 1007 bytes and leaves 14028 in use, so no compaction is suggested.
  const auto few = run("--remove 1");
  EXPECT_EQ(few.status, 0);
  EXPECT_EQ(few.err, "") << "less free space than live text";
  // The numbers now count from the shortened list, so 4, 3 and 2 are T5, T4 and T3. Only the 2007
  // bytes of T2 stay in use, against 13028 free.
  const auto most = run("--remove 4 3 2");
  EXPECT_EQ(most.status, 0);
  EXPECT_NE(most.err.find("zelmor --compact gives them back"), std::string::npos) << most.err;
}

TEST_F(Tending, RenameTakesOnlyANameTheImportCouldHaveStored) {
  struct Case {
    const char* args;
    int status;
    const char* err;
    const char* first;  // entry 1's name afterwards
  };
  // The rows share one library and their order matters: the refused ones leave T1.TXT in place for
  // the next, and the sixth makes it README. The last renames README to itself, which is allowed
  // because the name clash looks only at other entries.
  const Case cases[] = {
      {"--rename T1.TXT t2.txt", 1, "zelmor: T2.TXT: another entry has this name\n", "T1.TXT"},
      {"--rename 1 longer-name.txt", 1, "zelmor: LONGER-NAME.TXT: not a DOS 8.3 name\n", "T1.TXT"},
      {"--rename 1 run.bat", 1, "zelmor: RUN.BAT: the import never stores a name like this\n",
       "T1.TXT"},
      {"--rename 1 nul", 1, "zelmor: NUL: not a DOS 8.3 name\n", "T1.TXT"},
      {"--rename nosuch x.txt", 1, "zelmor: nosuch: no such entry\n", "T1.TXT"},
      {"--rename t1.txt readme", 0, "", "README"},
      {"--rename 1 readme", 0, "", "README"},
  };
  for (const Case& c : cases) {
    const Bytes before = test::read_bytes(lib);
    const auto result = run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args;
    EXPECT_EQ(result.err, c.err) << c.args;
    EXPECT_EQ(names().front(), c.first) << c.args;
    if (c.status != 0) {
      EXPECT_EQ(test::read_bytes(lib), before) << c.args;
    }
  }
  // The name is found whatever its case, and the text under the new name is still that of entry 1.
  EXPECT_EQ(run("--cat readme").out, text(entries[0].data));
}

TEST_F(Tending, ALibraryTheUserCannotWriteIsRefusedWithCode8BeforeAnything) {
  // Gives --replace and --update a real file to read, so that a missing file cannot be the reason
  // they are refused.
  test::write_bytes(dir.file("t1.txt"), test::text_bytes("new\n"));
  // Write permission goes but execute stays: the library must still start in order to refuse.
  chmod(lib.c_str(), 0555);
  const Bytes before = test::read_bytes(lib);
  // Each says what it could not do: a removal stores no file.
  const struct {
    const char* args;
    const char* said;  // on standard error, or in the report on standard output
  } cases[] = {
      {"--remove 1", "zelmor: cannot change the library: library is read-only"},
      {"--rename 1 X.TXT", "zelmor: cannot change the library: library is read-only"},
      {"--compact", "zelmor: cannot change the library: library is read-only"},
      {"--replace t1.txt", "cannot store files: library is read-only"},
      {"--update t1.txt", "cannot store files: library is read-only"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.args, "x");
    EXPECT_EQ(result.status, 8) << c.args;
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << c.args << result.err;
    EXPECT_NE((result.err + result.out).find(c.said), std::string::npos)
        << c.args << result.err << result.out;
    EXPECT_EQ(test::read_bytes(lib), before) << c.args;
  }
  EXPECT_FALSE(compaction_file_left());
}

// A library's path reaches standard error as every reason does, its
// controls made visible: a file name is no one's say over the terminal.
TEST_F(Tending, AReasonNamingTheLibraryShowsItsControlsNeverSendsThem) {
  // The file name itself holds an escape byte followed by "[31m", which a terminal would take as a
  // change of colour if it were sent raw.
  const std::string named = dir.file("li\x1b[31mb");
  ASSERT_EQ(rename(lib.c_str(), named.c_str()), 0);
  chmod(named.c_str(), 0555);
  for (const char* args : {"--remove 1", "--rename 1 X.TXT", "--compact"}) {
    // run() would start lib, a path that no longer exists after the rename, so the new path is
    // started directly.
    const auto result = test::run_process(named, args, dir.path());
    EXPECT_EQ(result.status, 8) << args;
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << args << result.err;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << args << result.err;
  }
}

TEST_F(Tending, RemoveThenCompactGivesEveryRemainingTextBack) {
  // A mode other than the 0755 that store() sets, so the check further down shows that compaction
  // carries the mode over to the new file.
  chmod(lib.c_str(), 0750);
  ASSERT_EQ(run("--remove 2 4").status, 0);
  const auto listed = run("--list");
  // Removing 2 and 4 frees 2007 + 4007 = 6014 bytes and leaves 1007 + 3007 + 5007 = 9021 in use.
  EXPECT_NE(listed.out.find("3 texts, 9021 bytes in use, 6014 bytes free"), std::string::npos)
      << listed.out;
  const auto compacted = run("--compact");
  EXPECT_EQ(compacted.status, 0) << compacted.err;
  EXPECT_EQ(compacted.err, "");
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(lib)),
            static_cast<int64_t>(image.size() + kRecordSize + test::kLibraryFront + 9021));
  EXPECT_NE(run("--list").out.find("3 texts, 9021 bytes in use, 0 bytes free"), std::string::npos);
  for (const int i : {1, 3, 5}) {
    EXPECT_EQ(run("--cat T" + std::to_string(i) + ".TXT").out, text(entries[i - 1].data)) << i;
  }
  const file_record_type r = record();
  // T3 is the second entry now and must have kept its own description, colour and marked page
  // through both changes.
  EXPECT_EQ(r[2].description.str(), "text 3");
  EXPECT_EQ(r[2].view.text_colour, 3);
  EXPECT_EQ(r[2].view.marked_page, 4);
  struct stat st {};
  ASSERT_EQ(stat(lib.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_FALSE(compaction_file_left());
  EXPECT_EQ(run("--compact").status, 0) << "a compact library compacts again to itself";
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(lib)),
            static_cast<int64_t>(image.size() + kRecordSize + test::kLibraryFront + 9021));
}

// Two entries on the same bytes (a record made by hand or damaged) would be
// copied twice: the compaction refuses before it makes anything.
TEST_F(Tending, CompactionRefusesEntriesThatShareBytesAndLeavesTheFileAsItWas) {
  // Entry 4 is pointed at exactly the bytes of entry 2. The file keeps its length, so the overlap
  // between the two is what the refusal names.
  test::edit_record(lib, image.size(), [](file_record_type& r) {
    r[4].offset = r[2].offset;
    r[4].size = r[2].size;
  });
  const Bytes before = test::read_bytes(lib);
  const auto refused = run("--compact");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("zelmor: " + lib + ": entries 2 and 4 overlap; not compacted\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(test::read_bytes(lib), before);
  // The library is the one file in the directory, so a count of 1 rules out a leftover of any
  // name, not just a compaction's.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "nothing is made beside it";
}

TEST_F(Tending, ReplaceKeepsThePlaceDescriptionColoursAndMarkWithALongerOrShorterText) {
  // The stored text has 2007 bytes, so 20000 is longer and 10 is shorter. Both rounds use the same
  // library: the second replaces the 20000 bytes of the first. The size is also the seed of the
  // sample text.
  for (const size_t size : {20000u, 10u}) {
    const Bytes replacement = test::sample_text(size, static_cast<uint32_t>(size));
    test::write_bytes(dir.file("t2.txt"), replacement);
    const auto result = run("--replace t2.txt", "x");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(names(),
              (std::vector<std::string>{"T1.TXT", "T2.TXT", "T3.TXT", "T4.TXT", "T5.TXT"}));
    // Taken as a copy because the record returned here is a temporary that is gone after this
    // statement.
    const Entry replaced = record()[2];
    EXPECT_EQ(replaced.size, static_cast<int32_t>(size));
    EXPECT_EQ(replaced.description.str(), "text 2");
    EXPECT_EQ(replaced.view.text_colour, 2);
    EXPECT_EQ(replaced.view.marked_page, 3);
    EXPECT_EQ(run("--cat T2.TXT").out, text(replacement)) << size;
    for (const int i : {1, 3, 4, 5}) {
      EXPECT_EQ(run("--cat " + std::to_string(i)).out, text(entries[i - 1].data)) << i;
    }
  }
}

TEST_F(Tending, UpdateReplacesOnlyWithANewerFile) {
  test::write_bytes(dir.file("t1.txt"), test::text_bytes("older\n"));
  test::write_bytes(dir.file("t3.txt"), test::text_bytes("newer\n"));
  // t1.txt is set back to 2000, well before the stored kTime, while t3.txt keeps the time at which
  // it was just written.
  const utimbuf old_time{946684800, 946684800};  // 2000-01-01
  utime(dir.file("t1.txt").c_str(), &old_time);
  const auto result = run("--update t1.txt t3.txt", "x");
  // Passing over a file that is not newer is no failure: the run says so and still ends with 0.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "zelmor: T1.TXT: passed over (not newer than the stored text)\n");
  EXPECT_EQ(run("--cat 1").out, text(entries[0].data));
  EXPECT_EQ(run("--cat 3").out, "newer\n");
  EXPECT_EQ(names().size(), 5u);
}

TEST_F(Tending, ReplacingANameSeveralEntriesBearReplacesTheFirstAndNamesTheOthers) {
  std::vector<test::StoredEntry> twice = entries;
  // T2.TXT now stands at 2 and at 6. The texts are read back by number below, since the name alone
  // would not tell the two apart.
  twice.push_back(entries[1]);
  store(twice);
  test::write_bytes(dir.file("t2.txt"), test::text_bytes("new\n"));
  const auto result = run("--replace t2.txt", "x");
  EXPECT_EQ(result.err,
            "zelmor: T2.TXT: entry 6 bears this name too; only the first was replaced\n");
  EXPECT_EQ(run("--cat 2").out, "new\n");
  EXPECT_EQ(run("--cat 6").out, text(entries[1].data));
}

TEST_F(Tending, ALongNameTellsAliasesApart) {
  std::vector<test::StoredEntry> aliased = entries;
  aliased.push_back(test::stored_entry(test::padded_name("RELEAS~1.TXT"), test::text_bytes("n\n")));
  aliased.back().description = "release notes.txt";
  aliased.push_back(test::stored_entry(test::padded_name("RELEAS~2.TXT"), test::text_bytes("p\n")));
  aliased.back().description = "release plan.txt";
  store(aliased);
  // Alone in the directory, the plan is RELEAS~1.TXT there.
  test::write_bytes(dir.file("release plan.txt"), test::text_bytes("new plan\n"));
  // The quotes keep the name with its space one argument. Going by the alias RELEAS~1.TXT alone
  // would overwrite the release notes; the long name kept in the description leads to RELEAS~2.TXT
  // instead.
  const auto result = run("--replace 'release plan.txt'", "x");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(run("--cat RELEAS~1.TXT").out, "n\n");
  EXPECT_EQ(run("--cat RELEAS~2.TXT").out, "new plan\n");
  // Five entries and two aliases make seven: the plan was replaced in its place and not added.
  EXPECT_EQ(names().size(), 7u);
}

// A plain import does not replace: the five entries become six, and the notice on standard error
// does not change the status of 0.
TEST_F(Tending, ImportingAHeldNameStoresItAgainAndSaysSo) {
  test::write_bytes(dir.file("t4.txt"), test::text_bytes("again\n"));
  const auto result = run("t4.txt", "x");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "zelmor: T4.TXT: already stored; stored again (--replace replaces it)\n");
  EXPECT_EQ(names().size(), 6u);
}

// A user who may write the library but does not own it: the record-only
// changes work, and a compaction, which could not give the new file the
// owner, is refused with the reason and leaves the library as it was.
TEST_F(Tending, AUserWhoDoesNotOwnTheLibraryMayChangeButNotCompactIt) {
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs the superuser to run as another user";
  }
  // The other user needs to create files in the directory as well. With that allowed, the refusal
  // below comes from the ownership and not from the directory's permissions.
  chmod(dir.path().c_str(), 0777);
  chmod(lib.c_str(), 0777);
  const auto as_nobody = [&](const std::string& args) {
    // setpriv is the program started here and the library is its argument, quoted so that its path
    // stays one word.
    return test::run_process("/usr/bin/setpriv",
                             "--reuid=65534 --regid=65534 --clear-groups '" + lib + "' " + args,
                             dir.path());
  };
  EXPECT_EQ(as_nobody("--remove 2").status, 0);
  EXPECT_EQ(as_nobody("--rename 1 FIRST.TXT").status, 0);
  const Bytes before = test::read_bytes(lib);
  const auto refused = as_nobody("--compact");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("its owner cannot be kept"), std::string::npos) << refused.err;
  EXPECT_EQ(test::read_bytes(lib), before);
  EXPECT_FALSE(compaction_file_left());
  struct stat st {};
  ASSERT_EQ(stat(lib.c_str(), &st), 0);
  // The superuser running the test made the file, so it must still belong to user 0 after the
  // changes and the refusal.
  EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(Tending, TemplateTakesAName) {
  EXPECT_EQ(run("template blank.lib").status, 0);
  // The new file is the image and a record with nothing behind them; the texts of the library it
  // was made from are not taken along.
  EXPECT_EQ(test::read_bytes(dir.file("blank.lib")).size(), image.size() + kRecordSize);
  // The name is taken now, so the same command must refuse with 20 and say that the file exists.
  const auto again = run("template blank.lib");
  EXPECT_EQ(again.status, 20);
  EXPECT_NE(again.err.find("exists"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("ZELMOR.EXE")));
}

}  // namespace
}  // namespace zelmor

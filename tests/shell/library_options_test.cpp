// --list, --cat and the other options, as a script sees them: the real
// container run as a process, its standard output compared with the stored
// bytes, its standard error and its exit status; the container is only read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/process.h"
#include "store/record.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;

// Builds small libraries entry by entry and checks what a run on them prints, writes to disk and
// returns. The fixture describes three entries as Stored values; store() turns such a list into a
// record and a data block, joins them to the program image and writes an executable file. run()
// then starts whichever file lib names. SetUp() prepares the usual library before each test, and a
// test that needs another one points lib at a new file, overwrites it, or calls test::run_process
// itself. Expected bytes come from the same entries, but the sizes and totals in the listing are
// literals that must change with them.
struct Stored {
  std::string name;  // as the record keeps it: padded to 12 characters
  Bytes bytes;
  // Packed as kTime is, in two-second steps, so its 29 means 58 seconds. Zero has month 0 and day
  // 0, which is no date, and the listing shows it as invalid:0x00000000.
  int32_t time;
  std::string description;
};

// 2026-12-16 13:45:58
constexpr int32_t kTime = (46 << 25) | (12 << 21) | (16 << 16) | (13 << 11) | (45 << 5) | 29;

// Three rounds of 256 values give the 768 bytes the listing expects. Zero bytes, lone carriage
// returns and line feeds are among them, so a text conversion or a stop at a zero byte would show.
Bytes every_byte_value() {
  Bytes bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  }
  return bytes;
}

// The test framework makes a new fixture for each test, so files, modes and a changed lib in one
// test do not reach the next.
class LibraryOptions : public ::testing::Test {
 protected:
  test::TempDir dir;
  const Bytes image = test::read_bytes(ZELMOR_IMAGE);
  // Larger than two copy blocks, so it is printed in three.
  const std::vector<Stored> entries = {
      {"NOTES.TXT   ", test::text_bytes("first line\r\nsecond line\r\n"), kTime, "my notes"},
      {"BINARY.DAT  ", every_byte_value(), 0, ""},
      {"BIG.TXT     ", test::sample_text(150001), kTime, std::string(29, 'd')},
  };
  // The program that run() starts; a test may assign another path to it.
  std::string lib;

  void SetUp() override { lib = store(entries); }

  // An entry's offset is counted back from the end of the data, not forward from its start. With
  // the usual entries the total is 25 + 768 + 150001 = 150794, so the offsets are 150794, 150769
  // and 150001; the last one equals its entry's own size.
  std::string store(const std::vector<Stored>& stored, const std::string& name = "lib") {
    file_record_type record = blank_record();
    Bytes data;
    // The bytes are joined in list order, which the falling offsets below depend on.
    for (const Stored& s : stored) data.insert(data.end(), s.bytes.begin(), s.bytes.end());
    int64_t offset = static_cast<int64_t>(data.size());
    for (size_t i = 0; i < stored.size(); ++i) {
      // Record entries count from 1, so stored[0] becomes the entry that --cat 1 prints.
      Entry& e = record[static_cast<int>(i) + 1];
      e.name.assign(stored[i].name);
      e.size = static_cast<int32_t>(stored[i].bytes.size());
      e.offset = static_cast<int32_t>(offset);
      e.time = stored[i].time;
      e.description.assign(stored[i].description);
      // Moves on to the next entry's start, so it has to come after e.offset is set.
      offset -= static_cast<int64_t>(stored[i].bytes.size());
    }
    const std::string path = dir.file(name);
    test::write_bytes(path, test::make_container(image, record, data));
    // The library is itself the program to run, so it needs its execute bits.
    chmod(path.c_str(), 0755);
    return path;
  }

  // The tests put quotes, $(printf ...) and redirections in args, so these must pass through a
  // shell. The run's directory is dir, and relative names such as "out" are found there.
  test::ProcessResult run(const std::string& args) {
    return test::run_process(lib, args, dir.path());
  }

  // Built from a range, not a C string, so zero bytes inside are kept and a comparison covers the
  // full length.
  std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
};

TEST_F(LibraryOptions, ListShowsEveryEntryInRecordOrderInColumnsOrTabs) {
  const Bytes before = test::read_bytes(lib);
  const auto columns = run("--list");
  EXPECT_EQ(columns.status, 0);
  // Padding after a name is display width only, and an entry with no description ends right after
  // its time. The last line adds up the three sizes: 25 + 768 + 150001 = 150794.
  EXPECT_EQ(columns.out,
            "  1  NOTES.TXT            25  2026-12-16T13:45:58  my notes\n"
            "  2  BINARY.DAT          768  invalid:0x00000000\n"
            "  3  BIG.TXT          150001  2026-12-16T13:45:58  " +
                std::string(29, 'd') +
                "\n"
                "3 texts, 150794 bytes in use, 0 bytes free\n");
  EXPECT_EQ(columns.err, "");
  const auto tabs = run("--list=tsv");
  EXPECT_EQ(tabs.status, 0);
  // Every line has seven fields, empty ones included, so a script can count tabs; the totals line
  // is left out.
  EXPECT_EQ(tabs.out,
            "1\tNOTES.TXT\t25\t2026-12-16T13:45:58\tmy notes\t\t\n"
            "2\tBINARY.DAT\t768\tinvalid:0x00000000\t\t\t\n"
            "3\tBIG.TXT\t150001\t2026-12-16T13:45:58\t" +
                std::string(29, 'd') + "\t\t\n");
  EXPECT_EQ(test::read_bytes(lib), before);
}

TEST_F(LibraryOptions, ListOfAnEmptyLibraryPrintsNothingAndEndsWithNoFilesFound) {
  // Points run() at the empty library instead of the one SetUp() stored.
  lib = store({}, "empty");
  const auto result = run("--list");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "zelmor: no files found\n");
}

TEST_F(LibraryOptions, CatPrintsTheStoredBytesUnchangedInTheOrderAsked) {
  // The name is typed in lower case while the record holds it in capitals.
  const auto by_name = run("--cat big.txt");
  EXPECT_EQ(by_name.status, 0);
  EXPECT_EQ(by_name.out, text_of(entries[2].bytes)) << "a text larger than the copy buffer";
  const auto binary = run("--cat 2");
  EXPECT_EQ(binary.out, text_of(entries[1].bytes)) << "every byte value passes unchanged";
  // A name with its padding and in mixed case, a number and a plain name. The last two mean the
  // same entry, which is printed twice, not merged.
  const auto several = run("--cat 'Binary.Dat  ' 1 NOTES.TXT");
  EXPECT_EQ(several.status, 0);
  EXPECT_EQ(several.out,
            text_of(entries[1].bytes) + text_of(entries[0].bytes) + text_of(entries[0].bytes));
  EXPECT_EQ(several.err, "");
}

TEST_F(LibraryOptions, CatNamesEveryUnknownEntryPrintsTheOthersAndFails) {
  // Valid numbers here are 1 to 3, so 0 and 4 fall just outside. NOTES without its extension
  // matches nothing, as a name must be complete. Entry 1 is still printed, yet the status is 1.
  const auto result = run("--cat nosuch.txt 1 0 4 NOTES");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, text_of(entries[0].bytes));
  EXPECT_EQ(result.err,
            "zelmor: nosuch.txt: no such entry\n"
            "zelmor: 0: no such entry\n"
            "zelmor: 4: no such entry\n"
            "zelmor: NOTES: no such entry\n");
  // A name typed (or pasted) is shown as any other name is, never sent.
  const auto hostile = run("--cat \"$(printf '\\033]0;X\\007\\342\\200\\256')\"");
  EXPECT_EQ(hostile.status, 1);
  EXPECT_EQ(hostile.err, "zelmor: ^[]0;X^G<U+202E>: no such entry\n");
}

TEST_F(LibraryOptions, ReadOnlyContainerIsListedAndPrinted) {
  // Takes away write permission but keeps execute, since the file still has to start.
  chmod(lib.c_str(), 0555);
  const Bytes before = test::read_bytes(lib);
  const auto listed = run("--list=tsv");
  EXPECT_EQ(listed.status, 0);
  // Twelve characters cover the number, the nine-letter name and two tabs.
  EXPECT_EQ(listed.out.substr(0, 12), "1\tNOTES.TXT\t");
  const auto printed = run("--cat notes.txt 3");
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, text_of(entries[0].bytes) + text_of(entries[2].bytes));
  EXPECT_EQ(test::read_bytes(lib), before);
}

// An entry whose bytes would start inside the program image or the record,
// or whose size is negative, is refused as the reader and export refuse it.
TEST_F(LibraryOptions, CatRefusesAnEntryOutOfRange) {
  const Bytes good = test::text_bytes("good bytes");
  file_record_type record = blank_record();
  const char* names[] = {"INRECORD.TXT", "INIMAGE.TXT ", "NEGATIVE.TXT", "GOOD.TXT    "};
  const int32_t at_good = static_cast<int32_t>(good.size());
  // Offsets count back from the end, and the data is 10 bytes long, so 110 reaches 100 bytes
  // before the data, into the record. Adding kRecordSize moves that into the image. The third
  // place has a good offset, so only its size of -1 can be the reason for refusal.
  const struct {
    int32_t offset;
    int32_t size;
  } places[] = {{at_good + 100, 5},
                {at_good + static_cast<int32_t>(kRecordSize) + 100, 50},
                {at_good, -1},
                {at_good, at_good}};
  for (int k = 1; k <= 4; ++k) {
    record[k].name.assign(names[k - 1]);
    record[k].offset = places[k - 1].offset;
    record[k].size = places[k - 1].size;
    record[k].time = kTime;
  }
  const std::string path = dir.file("damaged");
  test::write_bytes(path, test::make_container(image, record, good));
  chmod(path.c_str(), 0755);
  // The good entry comes last, which shows that three refusals do not stop the run.
  const auto result = test::run_process(path, "--cat 1 2 3 4", dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, text_of(good));
  EXPECT_EQ(result.err,
            "zelmor: 1: file read error\n"
            "zelmor: 2: file read error\n"
            "zelmor: 3: file read error\n");
}

// out_starts is compared with the beginning of the output only, while err_holds may stand anywhere
// in the messages.
struct OptionCase {
  const char* args;
  int status;
  const char* out_starts;  // "" when nothing may be printed
  const char* err_holds;   // "" when nothing may be printed
};

TEST_F(LibraryOptions, StatusesAndUsage) {
  const OptionCase cases[] = {
      {"-h", 0, "Usage: zelmor", ""},
      {"--help", 0, "Usage: zelmor", ""},
      {"--nosuch", 64, "", "Usage: zelmor"},
      {"-x", 64, "", "zelmor: -x: unknown option"},
      {"--list extra", 64, "", "zelmor: extra: unknown option or wrong parameters"},
      {"--list=xml", 64, "", "Usage: zelmor"},
      {"--cat", 64, "", "Usage: zelmor"},
      {"--version x", 64, "", "Usage: zelmor"},
      {"--help x", 64, "", "zelmor: x: unknown option"},
      {"--grep a b", 64, "", "Usage: zelmor"},
      {"template x y", 64, "", "zelmor: y: unknown option or wrong parameters\nUsage: zelmor"},
      {"export --nosuch", 64, "", "zelmor: --nosuch: unknown option"},
      {"export --into", 64, "", "zelmor: --into: unknown option"},
      {"export /some/dir", 64, "",
       "zelmor: /some/dir: unknown option or wrong parameters\n"
       "zelmor: an entry name holds no \"/\"; to write into a directory, give --into /some/dir\n"
       "Usage: zelmor"},
      {"'' x", 64, "", "zelmor: x: unknown option"},
  };
  const Bytes before = test::read_bytes(lib);
  for (const OptionCase& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args;
    // Searching backwards from position 0 can match only at the start. An empty prefix matches any
    // output, hence the separate check below.
    EXPECT_EQ(result.out.rfind(c.out_starts, 0), 0u) << c.args << ": " << result.out;
    if (!*c.out_starts) {
      EXPECT_EQ(result.out, "") << c.args;
    }
    // An empty string would be found in any text too, so silence needs its own comparison.
    if (*c.err_holds) {
      EXPECT_NE(result.err.find(c.err_holds), std::string::npos) << c.args << ": " << result.err;
    } else {
      EXPECT_EQ(result.err, "") << c.args;
    }
  }
  EXPECT_EQ(test::read_bytes(lib), before) << "no option is taken for an import pattern";
}

// An entry whose bytes would begin inside the program image or the record,
// or whose size is negative, is a damaged record: --cat refuses it as the
// reader, export and --grep do, and prints nothing of it.
TEST_F(LibraryOptions, CatRefusesAnEntryThatWouldStartInsideTheProgramOrTheRecord) {
  const Bytes data = test::text_bytes("0123456789");
  file_record_type record = blank_record();
  const int64_t after_record = static_cast<int64_t>(image.size() + kRecordSize);
  const struct {
    const char* name;
    int32_t size;
    int64_t offset;
  } damaged[] = {{"INIMAGE.TXT ", 100, after_record + 10 + 1000},
                 {"INRECORD.TXT", 10, 10 + 100},
                 {"NEGATIVE.TXT", -5, 10},
                 {"GOOD.TXT    ", 10, 10}};
  for (int k = 1; k <= 4; ++k) {
    record[k].name.assign(damaged[k - 1].name);
    record[k].size = damaged[k - 1].size;
    record[k].offset = static_cast<int32_t>(damaged[k - 1].offset);
  }
  // Overwrites the library from SetUp() and sets no mode, so the run relies on the execute bits
  // store() gave the file.
  test::write_bytes(lib, test::make_container(image, record, data));
  // One run per entry, so that empty output and status 1 can be pinned on that entry alone.
  for (const char* name : {"INIMAGE.TXT", "INRECORD.TXT", "NEGATIVE.TXT"}) {
    const auto result = run(std::string("--cat ") + name);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.out, "") << name;
    EXPECT_EQ(result.err, std::string("zelmor: ") + name + ": file read error\n");
  }
  EXPECT_EQ(run("--cat GOOD.TXT").out, "0123456789");
}

TEST_F(LibraryOptions, HelpNamesTheAddedKeysAndOptions) {
  const std::string help = run("-h").out;
  for (const char* word :
       {"--list", "--list=tsv", "--cat NAME|NUMBER", "Ctrl-C", "Space", "Home, g", "End, G",
        "go to a page", "next match", "?, h", "q", "--remove", "--rename OLD NEW", "--replace",
        "--update", "--compact", "Delete, F8", "F6", "template [NAME]"}) {
    // Checks only that each word occurs somewhere in the help, not its order or the text around
    // it.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

struct ExportCase {
  const char* args;
  bool on_disk;  // NOTES.TXT is there before, holding "old"
  int status;
  const char* out;
  const char* err;
  const char* notes_after;  // NOTES.TXT afterwards ("" when absent)
};

// Export with entries named: no prompt, one line each, the status, and what
// stands on disk afterwards; the library may be read-only.
TEST_F(LibraryOptions, ExportOfNamedEntries) {
  // The cases below keep pointers into this string, so it must outlive them and stay unchanged.
  const std::string notes = text_of(entries[0].bytes);
  // Without -n a file already there is replaced, though the line says only that it was on disk.
  // With -n it keeps "old", standard error says so too, and the status stays 0.
  const ExportCase cases[] = {
      {"export notes.txt", false, 0, "Exporting NOTES.TXT\nZelmor\n", "", notes.c_str()},
      {"export nosuch 1", false, 1, "Exporting NOTES.TXT\nZelmor\n",
       "zelmor: nosuch: no such entry\n", notes.c_str()},
      {"export 1", true, 0, "NOTES.TXT already on disk\nZelmor\n", "", notes.c_str()},
      {"export -n 1", true, 0, "NOTES.TXT already on disk, kept\nZelmor\n",
       "zelmor: NOTES.TXT: already on disk, kept\n", "old"},
      {"export --no-clobber NOTES.TXT", false, 0, "Exporting NOTES.TXT\nZelmor\n", "",
       notes.c_str()},
      {"export -- 1", false, 0, "Exporting NOTES.TXT\nZelmor\n", "", notes.c_str()},
  };
  chmod(lib.c_str(), 0555);
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.args);
    // A new directory for each case; otherwise NOTES.TXT from one case would already be on disk in
    // the next.
    test::TempDir work;
    if (c.on_disk) test::write_bytes(work.file("NOTES.TXT"), test::text_bytes("old"));
    const auto result = test::run_process(lib, c.args, work.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    const std::string path = work.file("NOTES.TXT");
    EXPECT_EQ(std::filesystem::exists(path) ? text_of(test::read_bytes(path)) : "", c.notes_after);
  }
}

TEST_F(LibraryOptions, ExportIntoADirectoryKeepsItsRules) {
  std::filesystem::create_directory(dir.file("out"));
  test::write_bytes(dir.file("out/BIG.TXT"), test::text_bytes("old"));
  const auto result = run("export --into out -n 1 big.txt");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Exporting NOTES.TXT\nBIG.TXT already on disk, kept\nZelmor\n");
  EXPECT_EQ(test::read_bytes(dir.file("out/NOTES.TXT")), entries[0].bytes);
  EXPECT_EQ(text_of(test::read_bytes(dir.file("out/BIG.TXT"))), "old");
  EXPECT_FALSE(std::filesystem::exists(dir.file("NOTES.TXT"))) << "nothing lands beside it";

  // A missing target directory is not created: the run ends with status 2 and the reason names the
  // directory.
  const auto missing = run("export --into nowhere 1");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "Zelmor\nfile write error\n");
  EXPECT_EQ(missing.err, "zelmor: nowhere: No such file or directory\n");
  // A path in a message is shown: a direction override never reorders the line.
  const auto reordered = run("export --into \"$(printf 'no\\342\\200\\256where')\" 1");
  EXPECT_EQ(reordered.err, "zelmor: no<U+202E>where: No such file or directory\n");
}

// Output that does not reach standard output (a full disk here) fails the
// run: the reason on standard error, status 1, or 2 for --grep as grep has
// it. A run that had nothing to write loses nothing.
TEST_F(LibraryOptions, OutputThatCannotBeWrittenFailsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  struct Case {
    const char* args;
    int status;
  };
  // The reason is taken from strerror, so the test follows the platform's own wording for a full
  // disk.
  const std::string lost = "zelmor: standard output: " + std::string(std::strerror(ENOSPC)) + "\n";
  for (const Case& c : {Case{"--list", 1}, Case{"--list=tsv", 1}, Case{"--cat 1", 1},
                        Case{"--cat BIG.TXT", 1}, Case{"--help", 1}, Case{"--version", 1},
                        Case{"--grep line", 2}, Case{"export 1 --into out", 1}}) {
    SCOPED_TRACE(c.args);
    // Runs in every round; creating a directory that already exists is no error here.
    std::filesystem::create_directory(dir.file("out"));
    // Only standard output goes to the full device, so the message on standard error can still be
    // captured.
    const auto result = run(std::string(c.args) + " >/dev/full");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, lost);
  }
  // No match means no output, so the full device is never noticed, and status 1 is grep's usual
  // answer for nothing found.
  const auto none = run("--grep 'no such words' >/dev/full");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "");
}

// At the end of input "Export All Files?" is answered no, so a script's
// export writes nothing; export --all writes every entry without asking.
TEST_F(LibraryOptions, ExportAllWritesEveryEntryWhereTheQuestionWouldWriteNone) {
  struct Case {
    const char* args;
    const char* into;
    bool writes;
    bool pauses;  // ends with "Press any key..."
  };
  // Each case has its own directory, so files from an earlier case cannot pass for its result.
  for (const Case& c : {Case{"export --into asked", "asked", false, false},
                        Case{"export --all --into all", "all", true, true},
                        Case{"export -a --into short", "short", true, true},
                        Case{"--no-pause export --into quick --all", "quick", true, false}}) {
    SCOPED_TRACE(c.args);
    std::filesystem::create_directory(dir.file(c.into));
    const auto result = run(std::string(c.args) + " </dev/null");
    EXPECT_EQ(result.status, 0) << result.err;
    for (const Stored& e : entries) {
      std::string name = e.name;
      // Cuts the padding: in "NOTES.TXT   " the last non-blank is at index 8, so everything from 9
      // on goes.
      name.erase(name.find_last_not_of(' ') + 1);
      const std::string path = dir.file(std::string(c.into) + "/" + name);
      EXPECT_EQ(std::filesystem::exists(path), c.writes) << name;
      if (c.writes) {
        EXPECT_EQ(test::read_bytes(path), e.bytes) << name;
      }
    }
    // The run that writes nothing is left out of the pause check.
    if (c.writes) {
      EXPECT_EQ(result.out.find("Press any key...") != std::string::npos, c.pauses) << result.out;
    }
  }
}

TEST_F(LibraryOptions, EntriesAreFoundByTheLongNameTheirDescriptionKeeps) {
  // Both descriptions are plain text in the record, but only the first is accepted as a name for
  // its entry; the second stays a remark and finds nothing.
  lib = store({{"RELEAS~1.TXT", test::text_bytes("notes 2023"), kTime, "Release notes 2023.txt"},
               {"RELEAS~2.TXT", test::text_bytes("by hand"), kTime, "typed by hand"}},
              "lib2");
  const auto printed = run("--cat 'Release notes 2023.txt' 'typed by hand'");
  EXPECT_EQ(printed.out, "notes 2023");
  EXPECT_EQ(printed.err, "zelmor: typed by hand: no such entry\n");
  EXPECT_EQ(printed.status, 1);
  test::TempDir work;
  // The long name matches in any case, but the export is reported under the short name from the
  // record.
  const auto exported = test::run_process(lib, "export 'release notes 2023.txt'", work.path());
  EXPECT_EQ(exported.out, "Exporting RELEAS~1.TXT\nZelmor\n");
  EXPECT_EQ(exported.status, 0);
}

TEST_F(LibraryOptions, AnEmptyLibraryYouCannotWritePointsTheWay) {
  const std::string empty = store({}, "blank");
  chmod(empty.c_str(), 0555);
  const auto result = test::run_process(empty, "", dir.path());
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("  zelmor template mylib && ./mylib *.txt\n"), std::string::npos);
  // The last 22 characters are "Zelmor" and "no files found" with their line ends, 7 + 15.
  EXPECT_EQ(result.out.substr(result.out.size() - 22), "Zelmor\nno files found\n");
  EXPECT_EQ(result.err, "");

  // The same file with write permission back: the status is still 3, but the catalogue appears in
  // place of the advice.
  chmod(empty.c_str(), 0755);
  const auto writable = test::run_process(empty, "", dir.path());
  EXPECT_EQ(writable.status, 3);
  EXPECT_EQ(writable.out.find("mylib"), std::string::npos) << "its own empty catalogue";
  EXPECT_NE(writable.out.find("No Files"), std::string::npos);
}

}  // namespace
}  // namespace zelmor

// The import's walk on an ordinary disk: the layout it leaves in the
// container, the lines it prints, and the codes it ends with.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "import_fixture.h"
#include "platform/files/dos_time.h"
#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor::test {
namespace {

using Import = ImportRun;

TEST_F(Import, FilesInTurnAreAppendedWithOffsetsFromTheEnd) {
  const Bytes e = sample_text(700, 1), a = sample_text(1000, 2), b = sample_text(300, 3);
  make_container_with({{"E.TXT", e}});
  // Two different times, the later one on the first file, so that swapped or shared times would
  // show.
  put("src/a.txt", a, 1700000000);
  put("src/b.txt", b, 1600000000);

  EXPECT_EQ(import({"src/*.txt"}), 0);
  EXPECT_FALSE(ended);

  expect_entries({{"E.TXT", e}, {"A.TXT", a}, {"B.TXT", b}});
  const file_record_type r = record();
  EXPECT_EQ(bytes().size(),
            image.size() + kRecordSize + kLibraryFront + e.size() + a.size() + b.size());
  // An offset is the distance from the start of a text to the end of the container. Every append
  // therefore raises the offsets of the earlier entries: E was at 700 and moves to 2000, A is at
  // 1300 and B at 300.
  EXPECT_EQ(r[1].offset, 700 + 1000 + 300);
  EXPECT_EQ(r[2].offset, 1000 + 300);
  EXPECT_EQ(r[3].offset, 300);
  EXPECT_EQ(r[2].time, dos_time_from_unix(1700000000));
  EXPECT_EQ(r[3].time, dos_time_from_unix(1600000000));
  // Only the two imported entries are checked for the defaults a new entry gets. Entry 1 was put
  // there by the fixture.
  for (int k : {2, 3}) {
    // Stays empty because a.txt and b.txt differ from their stored names in case alone.
    EXPECT_EQ(r[k].description.length(), 0u);
    EXPECT_EQ(r[k].view.text_colour, 15);
    EXPECT_EQ(r[k].view.background_colour, 0);
    EXPECT_EQ(r[k].view.marked_page, 1);
  }
  EXPECT_EQ(lines()[0], "Importing src/A.TXT");
  EXPECT_EQ(lines()[1], "Importing src/B.TXT");
  EXPECT_EQ(lines()[2], "Press any key to continue...");
}

// The first import of an empty library puts the header and the extension
// ahead of every text; each text keeps its source's own name and the
// checksum of the bytes as stored.
TEST_F(Import, TheFirstImportPutsHeaderAndExtensionAheadAndKeepsNamesAndChecksums) {
  const Bytes a = sample_text(1000, 2), b = sample_text(300, 3);
  put("src/Отчёт за 2024 год.txt", a);
  put("src/readme.txt", b);
  // The size before the import, and so the place where the first appended byte must land.
  const int64_t blank = static_cast<int64_t>(bytes().size());

  EXPECT_EQ(import({"src/*.txt"}), 0);
  EXPECT_EQ(static_cast<int64_t>(bytes().size()),
            blank + static_cast<int64_t>(kLibraryFront + a.size() + b.size()));
  const Bytes all = bytes();
  // The header's eight-byte mark stands exactly where the blank container ended, ahead of both
  // texts.
  EXPECT_EQ(std::string(all.begin() + blank, all.begin() + blank + 8), "ZELMORHD");
  // A second Container reads the file afresh, so the checks below see what reached the disk and
  // not what the importing object still holds in memory.
  Container lib(container, static_cast<int64_t>(image.size()));
  lib.read_or_end_run();
  EXPECT_TRUE(lib.layout().header_in_force);
  ASSERT_EQ(lib.count(), 2);
  // The order of the two names is not relied on: the real name tells which source an entry came
  // from, and checksum and bytes are then compared with that source.
  for (int k = 1; k <= 2; ++k) {
    const bool readme = lib.entry(k).real_name == "readme.txt";
    EXPECT_TRUE(readme || lib.entry(k).real_name == "Отчёт за 2024 год.txt");
    EXPECT_EQ(lib.entry(k).checksum, checksum128(readme ? b : a));
    EXPECT_EQ(stored(k), readme ? b : a);
  }
}

TEST_F(Import, NamesArePaddedToTwelveCharacters) {
  const struct {
    const char* host;
    const char* stored;
  } rows[] = {
      {"notes.txt", "NOTES.TXT   "}, {"a.b", "A.B         "}, {"abcdefgh.txt", "ABCDEFGH.TXT"}};
  for (const auto& row : rows) put(std::string("src/") + row.host, text_bytes("x"));

  EXPECT_EQ(import({"src/*.*"}), 0);
  const file_record_type r = record();
  ASSERT_EQ(count_files(r), 3);
  // The search yields the files in host-name order.
  EXPECT_EQ(r[1].name.str(), "A.B         ");
  // The dot sorts before the letter b, so a.b comes ahead of abcdefgh.txt.
  EXPECT_EQ(r[2].name.str(), "ABCDEFGH.TXT");
  EXPECT_EQ(r[3].name.str(), "NOTES.TXT   ");
  // The blanks count towards the length: A.B is three characters and nine blanks, stored with
  // length 12.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(r[k].name.length_byte, 12);
}

TEST_F(Import, ProgramsBatchFilesAndImageNamesArePassedOver) {
  // The word image counts at the end of the base name: image.txt and myimage.doc are passed over,
  // while images.txt, which goes on after it, is imported.
  for (const char* name : {"a.exe", "b.com", "c.bat", "image.txt", "myimage.doc", "images.txt"}) {
    put(std::string("src/") + name, text_bytes(name));
  }
  EXPECT_EQ(import({"src/*.*"}), 0);
  expect_entries({{"IMAGES.TXT", text_bytes("images.txt")}});
  EXPECT_EQ(lines()[0], "Importing src/IMAGES.TXT");
}

TEST_F(Import, OnlyExcludedFilesStillPromptAndWriteTheUnchangedRecord) {
  put("src/run.exe", text_bytes("MZ"));
  put("src/go.bat", text_bytes("@echo"));
  const Bytes before = bytes();

  // Excluded files still count as found, so the code is 0 and not the 3 of a pattern that matches
  // nothing.
  EXPECT_EQ(import({"src/*.*"}), 0);
  EXPECT_FALSE(ended);
  EXPECT_EQ(bytes(), before);
  // The prompt is the very first line, so no file was announced before it was excluded.
  EXPECT_EQ(lines()[0], "Press any key to continue...");
}

TEST_F(Import, NothingMatchingEndsWithCode3AndTouchesNothing) {
  put("src/a.txt", text_bytes("a"));
  const Bytes before = bytes();

  EXPECT_EQ(import({"src/*.doc"}), 3);
  // The run is broken off here, not returned from, which is why even the prompt is missing from
  // the transcript below.
  EXPECT_TRUE(ended);
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(terminal.transcript(), "");
}

TEST_F(Import, AnEmptyFileIsEnteredWithSizeAndOffsetZero) {
  put("src/empty.txt", {});
  EXPECT_EQ(import({"src/empty.txt"}), 0);
  expect_entries({{"EMPTY.TXT", {}}});
  // No byte lies between an empty text at the end of the container and that end, so its distance
  // is 0.
  EXPECT_EQ(record()[1].offset, 0);
  EXPECT_EQ(lines()[0], "Importing src/EMPTY.TXT");
}

TEST_F(Import, FilesLongerThanTheBufferAreCopiedWhole) {
  // One source fills two blocks and leaves 777 bytes for a third; the other ends exactly on a
  // block boundary, where no remainder is left to copy.
  const Bytes big = sample_text(2 * kBlockSize + 777, 5), exact = sample_text(kBlockSize, 6);
  put("src/big.txt", big);
  put("src/exact.txt", exact);
  EXPECT_EQ(import({"src/*.txt"}), 0);
  expect_entries({{"BIG.TXT", big}, {"EXACT.TXT", exact}});
}

// Entries already in the container before the run, named E1, E2, ...
std::vector<StoredFile> existing(int n) {
  std::vector<StoredFile> files;
  for (int i = 1; i <= n; ++i) {
    // Lengths and seeds both vary with i (E1 has 11 bytes, E2 has 12), so an entry pointing at its
    // neighbour's text would not compare equal. For n = 0 the list is empty.
    files.push_back({"E" + std::to_string(i) + ".TXT", sample_text(10 + i, i)});
  }
  return files;
}

TEST_F(Import, TheHundredthEntryIsTheLast) {
  struct Row {
    int before;
    std::vector<std::string> sources;
    int16_t code;
    bool full_line;
  };
  // The limit is tested from both sides: 99 + 1 fills the library and is no error, while one file
  // beyond that gives 50, whether the run began with 99 entries or 100.
  const Row rows[] = {
      {99, {"a.txt", "b.txt", "c.txt"}, 50, true},
      {99, {"a.txt"}, 0, false},
      {100, {"a.txt"}, 50, true},
      {99, {"a.txt", "b.exe"}, 50, true},  // the full test comes before the exclusion
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.before << " + " << row.sources.size());
    // Each row needs a directory of its own: b.txt left from the first row would turn the second
    // row's code 0 into 50.
    TempDir fresh;
    container = fresh.file("zelmor");
    std::vector<StoredFile> files = existing(row.before);
    make_container_with(files);
    std::filesystem::create_directory("src");
    for (const std::string& s : row.sources) write_bytes("src/" + s, text_bytes(s));
    // Clears the lines of the previous row. Assigning keeps the same object, so references to it
    // stay valid.
    terminal = HeadlessTerminal();

    EXPECT_EQ(import({"src/*.*"}), row.code);
    // Code 50 comes from a run that went through to its end, unlike the code 3 of a run that found
    // nothing at all.
    EXPECT_FALSE(ended);
    // From 99 entries just a.txt gets in, as the hundredth. From 100 the container keeps its old
    // entries only.
    if (row.before < 100) files.push_back({"A.TXT", text_bytes("a.txt")});
    expect_entries(files);
    // The line tells of a file turned away, not of reaching 100: the row that ends at exactly 100
    // must not print it.
    EXPECT_EQ(printed("Files full to 100"), row.full_line);
    EXPECT_TRUE(printed("Press any key to continue..."));
  }
}

TEST_F(Import, TheSameFileInTwoRunsGivesTwoEntries) {
  const Bytes a = sample_text(500);
  put("src/a.txt", a);
  EXPECT_EQ(import({"src/a.txt"}), 0);
  EXPECT_EQ(import({"src/a.txt"}), 0);
  expect_entries({{"A.TXT", a}, {"A.TXT", a}});
  const file_record_type r = record();
  EXPECT_EQ(r[1].time, r[2].time);
  // The first copy stood at offset 500 after its own run. The second run's 500 bytes push it to
  // 1000, so the entries point at separate texts although name, time and contents agree.
  EXPECT_EQ(r[1].offset, 1000);
  EXPECT_EQ(r[2].offset, 500);
}

TEST_F(Import, TheImportingLineShowsTheDirectoryAsTyped) {
  put("Src/notes.txt", text_bytes("n"));
  put("top.txt", text_bytes("t"));
  // Directory and pattern both differ in case from Src/notes.txt and still match. The printed line
  // takes the directory from the request and the name from the stored entry.
  EXPECT_EQ(import({"SRC/NO*.TXT"}), 0);
  EXPECT_EQ(lines()[0], "Importing SRC/NOTES.TXT");

  // The second run's line is again read at index 0, so the first run's output has to go.
  terminal = HeadlessTerminal();
  EXPECT_EQ(import({"t*.txt"}), 0);
  EXPECT_EQ(lines()[0], "Importing TOP.TXT");
  expect_entries({{"NOTES.TXT", text_bytes("n")}, {"TOP.TXT", text_bytes("t")}});
}

TEST_F(Import, TheContainerNeverTakesItself) {
  put("a.txt", text_bytes("a"));
  // The container's own name has no dot, yet this pattern matches it. Importing it would mean
  // reading the very file the run is appending to.
  EXPECT_EQ(import({"*.*"}), 0);  // matches ZELMOR, the container, too
  expect_entries({{"A.TXT", text_bytes("a")}});
}

TEST_F(Import, SeveralParametersAreOneRun) {
  put("one/a.txt", text_bytes("a"));
  put("two/b.txt", text_bytes("bb"));
  // The unmatched request still ends the run with "no files found".
  EXPECT_EQ(import({"one/a.txt", "none/*.txt", "two/*.txt"}), 3);
  expect_entries({{"A.TXT", text_bytes("a")}, {"B.TXT", text_bytes("bb")}});
  EXPECT_EQ(lines()[0], "Importing one/A.TXT");
  EXPECT_EQ(lines()[1], "Importing two/B.TXT");
  // The prompt comes once, after the last file of the last request.
  EXPECT_EQ(lines()[2], "Press any key to continue...");
}

TEST_F(Import, SeveralParametersShareTheHundredLimit) {
  std::vector<StoredFile> files = existing(98);
  make_container_with(files);
  put("a.txt", text_bytes("a"));
  put("b.txt", text_bytes("b"));
  put("c.txt", text_bytes("c"));
  // The count runs on across parameters: 98 + a + b makes 100, and c is the one turned away.
  EXPECT_EQ(import({"a.txt", "b.txt", "c.txt"}), 50);
  files.push_back({"A.TXT", text_bytes("a")});
  files.push_back({"B.TXT", text_bytes("b")});
  expect_entries(files);
  EXPECT_TRUE(printed("Files full to 100"));
  // A file that finds no place is refused before its line is printed.
  EXPECT_FALSE(printed("Importing C.TXT"));
}

TEST_F(Import, SeveralParametersMatchingNothingEndWithCode3) {
  const Bytes before = bytes();
  EXPECT_EQ(import({"x.txt", "y.txt"}), 3);
  EXPECT_EQ(bytes(), before);
}

// The shell read the record at start; another run appended since. The
// import must work from the record as it is under its lock.
TEST_F(Import, TheRecordIsReadAgainUnderTheLock) {
  // Leaves the still empty record in memory. The container is then replaced behind this object's
  // back, and an import working from the old copy would write a record without X.
  the_container().read_or_end_run();
  const Bytes x = sample_text(400, 9);
  make_container_with({{"X.TXT", x}});
  put("a.txt", text_bytes("abc"));

  EXPECT_EQ(import({"a.txt"}), 0);
  expect_entries({{"X.TXT", x}, {"A.TXT", text_bytes("abc")}});
}

// Another run holds the container while this import starts: the import
// waits for it, then works from the container as that run left it.
TEST_F(Import, ASecondWriterWaitsForTheFirst) {
  put("a.txt", text_bytes("abc"));
  const Bytes x = sample_text(400, 9);
  // Two pipes order the processes: on locked the child tells that it holds the lock, on go the
  // parent lets it continue.
  int locked[2], go[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // flock locks follow the open file into a forked child, so the other
    // writer must take its lock in a process of its own.
    FileLock theirs;
    char c = 'l';
    // The child leaves by _exit throughout, so it never runs the parent's copied destructors or
    // goes on into the rest of the test run.
    if (theirs.acquire(container, FileLock::Mode::kExclusive) != 0) _exit(1);
    (void)!write(locked[1], &c, 1);
    (void)!read(go[0], &c, 1);
    // Written while the lock is held. The lock goes when the process exits and its descriptors are
    // closed.
    make_container_with({{"X.TXT", x}});
    _exit(0);
  }
  char c = 0;
  // Blocks until the child has the lock, so the import below cannot get in first.
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  // From here both processes run side by side. Whether the holder is still writing or already gone
  // when the import asks for the lock, X must be in the result.
  ASSERT_EQ(write(go[1], &c, 1), 1);

  EXPECT_EQ(import({"a.txt"}), 0);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  // Status 0 shows that the child got its lock and reached the end of its write.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  expect_entries({{"X.TXT", x}, {"A.TXT", text_bytes("abc")}});
  for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
}

// A terminal whose key wait brings a SIGINT along with the key.
class InterruptingTerminal : public HeadlessTerminal {
 public:
  keys::KeyEvent wait_key() override {
    // raise() returns only after the handler has run, so the signal is already noted when the key
    // is handed over.
    std::raise(SIGINT);
    return HeadlessTerminal::wait_key();
  }
};

TEST_F(Import, ASignalAfterAppendingWaitsForTheRecordWrite) {
  signals::install();
  // A terminal and console of its own are needed, because the signal has to come from inside the
  // key wait of the closing prompt.
  InterruptingTerminal interrupting;
  Console interrupted_console(interrupting);
  ExitCode pending = ExitCode::kNone;
  put("a.txt", text_bytes("abc"));

  EXPECT_TRUE(ends_run([&] {
    import_files(interrupted_console, the_container(), std::vector<std::string>{"a.txt"}, pending);
  }));  // the signal ended the run after the record write
  // Ending the run used the signal up, so nothing is left over to stop a later test.
  EXPECT_FALSE(signals::pending());
  // The prompt stands between the append and the record write. An entry in the record proves that
  // the signal was held until that write was done.
  expect_entries({{"A.TXT", text_bytes("abc")}});
}

}  // namespace
// Every file a run did not store is named with the reason, and the codes
// rank: a failure over "files full to 100" over "no files found".
TEST_F(Import, StatusesAndTheFilesLeftOut) {
  struct Row {
    const char* what;
    // With 99 entries a.txt takes the last place, so b.txt and c.txt are the files left out.
    int before;
    std::vector<std::string> requests;
    int16_t code;
    std::vector<std::string> notices;
  };
  // The last two rows swap the requests and expect the same code and the same notices: 50 outranks
  // 3 in either order, and the unmatched request is named before the files left out.
  const Row rows[] = {
      {"an unmatched request",
       0,
       {"src/a.txt", "nosuch.txt"},
       3,
       {"zelmor: no file matches nosuch.txt"}},
      {"a directory",
       0,
       {"src/a.txt", "src/"},
       3,
       {"zelmor: src: is a directory (give a pattern such as src/*.*)"}},
      {"the 101st text",
       99,
       {"src/*.txt"},
       50,
       {"zelmor: src/B.TXT: left out (files full to 100)",
        "zelmor: src/C.TXT: left out (files full to 100)"}},
      {"full, then unmatched",
       99,
       {"src/*.txt", "nosuch.txt"},
       50,
       {"zelmor: no file matches nosuch.txt", "zelmor: src/B.TXT: left out (files full to 100)",
        "zelmor: src/C.TXT: left out (files full to 100)"}},
      {"unmatched, then full",
       99,
       {"nosuch.txt", "src/*.txt"},
       50,
       {"zelmor: no file matches nosuch.txt", "zelmor: src/B.TXT: left out (files full to 100)",
        "zelmor: src/C.TXT: left out (files full to 100)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir fresh;
    container = fresh.file("zelmor");
    make_container_with(existing(row.before));
    std::filesystem::create_directory("src");
    for (const char* s : {"a.txt", "b.txt", "c.txt"})
      write_bytes(std::string("src/") + s, text_bytes(s));
    terminal = HeadlessTerminal();
    EXPECT_EQ(import(row.requests), row.code);
    // Compared as a whole list, so a missing, extra or reordered notice fails the row.
    EXPECT_EQ(the_container().notices().take(), row.notices);
  }
}

// A run that fails on a file names it and every file after it: each for
// want of room when the disk filled, else as ended at the file it met.
TEST_F(Import, AFailureNamesTheFileItFailedOnAndEveryOneAfter) {
  struct Row {
    const char* what;
    fault::Op op;
    // Counts calls of that operation from the moment the fault is set. A.TXT uses the first, so 2
    // strikes at B.TXT.
    int nth;
    // The error handed to the import, as opposed to the code the run ends with: ENOSPC becomes
    // 205, the refused access becomes 1.
    int16_t io_code;
    int16_t code;
    std::vector<std::string> notices;
  };
  const Row rows[] = {
      {"the disk is full at B.TXT's room",
       fault::Op::kReserve,
       2,
       ENOSPC,
       205,
       {"zelmor: no file matches nosuch.txt",
        "zelmor: src/B.TXT: left out (insufficient disk space)",
        "zelmor: src/C.TXT: left out (insufficient disk space)"}},
      {"B.TXT cannot be read",
       fault::Op::kGetTime,
       2,
       io::kAccessDenied,
       1,
       {"zelmor: no file matches nosuch.txt", "zelmor: src/B.TXT: left out (the import ended here)",
        "zelmor: src/C.TXT: left out (the import ended at src/B.TXT)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir fresh;
    container = fresh.file("zelmor");
    make_container_with({});
    std::filesystem::create_directory("src");
    for (const char* s : {"a.txt", "b.txt", "c.txt"}) {
      write_bytes(std::string("src/") + s, text_bytes(s));
    }
    // Set only after the container and the sources are written, so that the preparation cannot use
    // up the count.
    fault::fail_nth(row.op, row.nth, row.io_code);
    // The unmatched request stands after the failing pattern and is still reported, ahead of the
    // files left out.
    EXPECT_EQ(import({"src/*.txt", "nosuch.txt"}), row.code) << "a failure outranks no files found";
    // Cleared before the checks, which read the container themselves and must not meet the fault.
    fault::reset();
    EXPECT_EQ(the_container().notices().take(), row.notices);
    // A.TXT was complete before the failure and stays in the record. A failed run keeps what it
    // had already stored.
    expect_entries({{"A.TXT", text_bytes("a.txt")}});
  }
}

}  // namespace zelmor::test

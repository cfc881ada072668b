// The readers that only read (--cat, --grep, --list) against a library whose
// import was killed inside the copy, before any other run: the journal
// stands, bytes the record does not count lie behind the texts, and each of
// them must give exactly the library as it was before the import. The kill
// is a counted crash point in a child process that runs the import, so it
// lands inside the copy every time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/fault.h"
#include "shell/process.h"
#include "store/container.h"
#include "store/journal.h"
#include "support/test_support.h"
#include "transfer/import.h"

namespace zelmor {
namespace {

// A complete journal stands beside the library at `path`.
bool journal_stands(const std::string& path) {
  std::vector<JournalFile> files;
  EXPECT_EQ(RollbackJournal(path).find(files), 0);
  for (const JournalFile& f : files) {
    if (!f.unfinished) return true;
  }
  return false;
}

namespace fs = std::filesystem;
using test::Bytes;

// The import's copy asks the fault seam once per 60000-byte unit, planning
// up to 16 MiB ahead: a 20 MB text crashed at unit 300 dies with the first
// stretch appended and the rest not.
constexpr size_t kLargeText = 20'000'000;
constexpr int kCrashAtUnit = 300;

// What the three readers give: their output, standard error and status.
struct Reading {
  test::ProcessResult cat, grep, list;
};

class KilledImportReaders : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  const int64_t image_size = static_cast<int64_t>(fs::file_size(ZELMOR_IMAGE));

  void SetUp() override {
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    chmod(lib.c_str(), 0755);
    Bytes first = test::sample_text(5000, 7);
    const Bytes marker = test::text_bytes("\r\nthe zebraquill line\r\n");
    first.insert(first.begin() + 2000, marker.begin(), marker.end());
    test::write_bytes(dir.file("e1.txt"), first);
    test::write_bytes(dir.file("e2.txt"), test::sample_text(777, 8));
    ASSERT_EQ(test::run_process(lib, "'e*.txt'", dir.path()).status, 0);
    fs::create_directory(dir.file("big"));
    test::write_bytes(dir.file("big/big.txt"), test::sample_text(kLargeText, 9));
  }

  // The import of big/*.txt in a child process, killed inside its copy.
  void kill_an_import_inside_the_copy() {
    const pid_t pid = fork();
    if (pid == 0) {
      HeadlessTerminal terminal;
      Console console(terminal);
      Container container(lib, image_size);
      container.read_or_end_run();
      const std::vector<std::string> patterns = {"big/*.txt"};
      ExitCode pending = ExitCode::kNone;
      fault::crash_nth(fault::Op::kWrite, kCrashAtUnit);
      try {
        import_files(console, container, patterns, pending);
      } catch (...) {
      }
      _exit(3);  // the crash point was never reached
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }

  Reading read_library() const {
    return {test::run_process(lib, "--cat E1.TXT E2.TXT", dir.path()),
            test::run_process(lib, "--grep zebraquill", dir.path()),
            test::run_process(lib, "--list=tsv", dir.path())};
  }

  // The same with standard output in a file: short runs that start where
  // they were started, in the library itself, and must leave for a copy
  // before they recover anything.
  Reading read_library_into_files() const {
    const auto into_file = [this](const std::string& args) {
      test::ProcessResult run = test::run_process(lib, args + " >out.txt", dir.path());
      const Bytes out = test::read_bytes(dir.file("out.txt"));
      run.out.assign(out.begin(), out.end());
      std::filesystem::remove(dir.file("out.txt"));
      return run;
    };
    return {into_file("--cat E1.TXT E2.TXT"), into_file("--grep zebraquill"),
            into_file("--list=tsv")};
  }
};

void expect_same_library(const Reading& now, const Reading& before) {
  EXPECT_EQ(now.cat.status, 0);
  EXPECT_TRUE(now.cat.out == before.cat.out) << "--cat printed other bytes";
  EXPECT_EQ(now.grep.status, 0);
  EXPECT_EQ(now.grep.out, before.grep.out);
  EXPECT_EQ(now.list.status, 0);
  EXPECT_EQ(now.list.out, before.list.out);
}

TEST_F(KilledImportReaders, ARunThatMayWriteRollsBackFirstAndReadsTheLibraryAsBefore) {
  const Reading before = read_library();
  const Bytes library_before = test::read_bytes(lib);
  kill_an_import_inside_the_copy();
  ASSERT_TRUE(journal_stands(lib));
  ASSERT_GT(fs::file_size(lib), library_before.size());  // bytes no entry counts

  const Reading now = read_library();
  expect_same_library(now, before);
  EXPECT_NE(now.cat.err.find("rolled back"), std::string::npos) << now.cat.err;
  EXPECT_EQ(test::read_bytes(lib), library_before);
}

TEST_F(KilledImportReaders, ARunWritingIntoAFileRollsBackFromItsCopyToo) {
  const Reading before = read_library();
  const Bytes library_before = test::read_bytes(lib);
  kill_an_import_inside_the_copy();
  ASSERT_TRUE(journal_stands(lib));

  const Reading now = read_library_into_files();
  expect_same_library(now, before);
  EXPECT_NE(now.cat.err.find("rolled back"), std::string::npos) << now.cat.err;
  EXPECT_EQ(now.cat.err.find("in use"), std::string::npos) << now.cat.err;
  EXPECT_EQ(test::read_bytes(lib), library_before);
  EXPECT_FALSE(journal_stands(lib));
}

TEST_F(KilledImportReaders, ARunThatMayNotWriteReadsThroughTheJournalAndSaysSo) {
  const Reading before = read_library();
  kill_an_import_inside_the_copy();
  const Bytes killed = test::read_bytes(lib);
  ASSERT_EQ(chmod(lib.c_str(), 0555), 0);  // no write bit: read-only for every user

  const Reading now = read_library();
  expect_same_library(now, before);
  for (const test::ProcessResult* run : {&now.cat, &now.grep, &now.list}) {
    EXPECT_NE(run->err.find("interrupted change is shown undone"), std::string::npos) << run->err;
  }
  EXPECT_EQ(test::read_bytes(lib), killed);
  EXPECT_TRUE(journal_stands(lib));
}

}  // namespace
}  // namespace zelmor

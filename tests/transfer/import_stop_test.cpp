// An import told to stop: by a signal, or by Ctrl-C typed on the full
// screen. The stop arrives at a known event (the line naming file k), never
// after a delay; the run then stores nothing more, names every file it did
// not store, writes the record of what it stored and ends as the signal
// says.
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "import_fixture.h"
#include "platform/process/signals.h"
#include "store/journal.h"

namespace zelmor::test {
namespace {

// A terminal that runs `at_line` when the console has finished the line
// `trigger`, and that holds Ctrl-C back until then.
struct StopTerminal : HeadlessTerminal {
  // Compared with the whole finished line, so it must spell the name as the run prints it:
  // src/b.txt on disk is announced as "Importing src/B.TXT".
  std::string trigger;
  // Runs on the import's own call stack, inside the console's line end, so a signal raised here
  // arrives before the import gets control back from printing the line.
  std::function<void()> at_line;
  bool seen = false;
  void line_end() override {
    HeadlessTerminal::line_end();
    // Once the base class has ended a line, the newest element is the one just begun, so the
    // finished line is the second from the end. With fewer than two elements there is no such
    // line.
    const auto& all = lines();
    if (!seen && all.size() >= 2 && all[all.size() - 2] == trigger) {
      // Set before the call, so the event fires once even if the same line is printed again.
      seen = true;
      // A test that only releases a typed key leaves at_line empty, and calling an empty
      // std::function would throw.
      if (at_line) at_line();
    }
  }
  bool key_waiting() override { return seen && HeadlessTerminal::key_waiting(); }
};

class ImportStop : public ImportRun {
 protected:
  StopTerminal stop_terminal;
  Console stop_console{stop_terminal};

  void SetUp() override {
    ImportRun::SetUp();
    // Default handling is restored before install(), so each test starts from the same
    // dispositions, whatever an earlier test or the parent process left.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    signals::install();
  }
  void TearDown() override {
    end_code([] { signals::check(); });  // leaves nothing pending for the next test
    ImportRun::TearDown();
  }

  // The run's end: empty when it returned, else its code (none for a signal).
  std::optional<std::optional<int16_t>> run(const std::vector<std::string>& params) {
    // Only the way the run ends is reported. A code left in pending on a normal return is dropped
    // here.
    ExitCode pending = ExitCode::kNone;
    try {
      import_files(stop_console, the_container(), params, pending);
    } catch (const RunEnded& end) {
      // An empty code still makes the outer optional engaged, which keeps an end by signal apart
      // from a normal return.
      return end.code;
    }
    return std::nullopt;
  }

  std::vector<std::string> journals_left() const {
    std::vector<JournalFile> files;
    EXPECT_EQ(RollbackJournal(container).find(files), 0);
    std::vector<std::string> paths;
    for (const JournalFile& f : files) paths.push_back(f.path);
    return paths;
  }

  bool shown(const std::string& line) const {
    const auto& all = stop_terminal.lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
};

std::string not_stored(const std::string& path) {
  return "zelmor: " + path + ": not stored: the run was told to stop";
}

TEST_F(ImportStop, SigtermStoresTheFileInHandNamesTheRestAndEndsWithTheSignal) {
  const Bytes e = sample_text(700, 1), a = sample_text(3000, 2), b = sample_text(4000, 3);
  make_container_with({{"E.TXT", e}});
  put("src/a.txt", a);
  put("src/b.txt", b);
  put("src/c.txt", sample_text(100, 4));
  put("src/d.txt", sample_text(100, 5));
  put("src/tool.exe", sample_text(100, 6));
  // The signal lands after B is announced and before it is copied. Its 4000 bytes are still stored
  // in full, and the stop takes effect at C.
  stop_terminal.trigger = "Importing src/B.TXT";
  stop_terminal.at_line = [] { raise(SIGTERM); };

  const auto end = run({"src/*.*"});
  ASSERT_TRUE(end.has_value()) << "the run ends";
  EXPECT_FALSE(end->has_value()) << "as the signal says, not with a code of its own";
  EXPECT_EQ(signals::stop_signal(), SIGTERM);
  expect_entries({{"E.TXT", e}, {"A.TXT", a}, {"B.TXT", b}});
  // The texts add 700 + 3000 + 4000 = 7700 bytes, so the file holds no leftover from C or D.
  EXPECT_EQ(bytes().size(),
            image.size() + kRecordSize + kLibraryFront + e.size() + a.size() + b.size());
  EXPECT_FALSE(shown("Importing src/C.TXT"));
  EXPECT_FALSE(shown("Press any key to continue..."));
  const std::vector<std::string> notices = the_container().notices().take();
  // The program file keeps its own reason: it would have been passed over without a stop too.
  EXPECT_EQ(notices, (std::vector<std::string>{
                         not_stored("src/C.TXT"), not_stored("src/D.TXT"),
                         "zelmor: src/TOOL.EXE: passed over (program or image file)"}));
  EXPECT_TRUE(journals_left().empty());
}

TEST_F(ImportStop, AStopBetweenBlocksDropsTheFileBeingCopied) {
  const Bytes e = sample_text(700, 1), a = sample_text(3000, 2);
  make_container_with({{"E.TXT", e}});
  put("src/a.txt", a);
  put("src/b.txt", sample_text(9 << 20, 3));  // more than one block
  put("src/c.txt", sample_text(100, 4));
  stop_terminal.trigger = "Importing src/B.TXT";
  // Raised before B's first byte is copied. As B needs several blocks, the stop is met while it is
  // incomplete, unlike the short B of the test above, which is finished.
  stop_terminal.at_line = [] { raise(SIGHUP); };

  const auto end = run({"src/*.txt"});
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(signals::stop_signal(), SIGHUP);
  expect_entries({{"E.TXT", e}, {"A.TXT", a}});
  // Only 700 + 3000 = 3700 bytes of text may remain. Any block of B already appended has to be cut
  // off again.
  EXPECT_EQ(bytes().size(), image.size() + kRecordSize + kLibraryFront + e.size() + a.size())
      << "the dropped file's bytes are given back";
  EXPECT_EQ(the_container().notices().take(),
            (std::vector<std::string>{not_stored("src/B.TXT"), not_stored("src/C.TXT")}));
  EXPECT_TRUE(journals_left().empty());
}

TEST_F(ImportStop, AStopInTheFirstFileLeavesNoJournalBehind) {
  make_container_with({{"E.TXT", sample_text(700, 1)}});
  const Bytes before = bytes();
  put("src/a.txt", sample_text(9 << 20, 3));
  stop_terminal.trigger = "Importing src/A.TXT";
  stop_terminal.at_line = [] { raise(SIGTERM); };
  ASSERT_TRUE(run({"src/*.txt"}).has_value());
  // With no file completed, the whole container must match byte for byte, the record included.
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(journals_left().empty()) << "the journal of a change that came to nothing";
}

TEST_F(ImportStop, CtrlCOnTheFullScreenStopsAsSigintDoes) {
  const Bytes a = sample_text(3000, 2);
  put("src/a.txt", a);
  put("src/b.txt", sample_text(100, 3));
  // Queued before the run starts, but key_waiting() denies it until A's line is finished, so the
  // key turns up while A is in hand. No signal is raised by the test itself.
  stop_terminal.type({keys::kCtrlC});
  stop_terminal.trigger = "Importing src/A.TXT";

  const auto end = run({"src/*.txt"});
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
  // The key is recorded as a SIGINT, so the run ends without a code, just as for a real signal.
  EXPECT_EQ(signals::stop_signal(), SIGINT);
  expect_entries({{"A.TXT", a}});
  EXPECT_EQ(the_container().notices().take(), std::vector<std::string>{not_stored("src/B.TXT")});
}

TEST_F(ImportStop, AKeyTypedDuringTheImportAnswersItsPrompt) {
  put("a.txt", sample_text(300, 2));
  put("b.txt", sample_text(300, 3));
  stop_terminal.type({'x'});
  stop_terminal.trigger = "Importing A.TXT";
  // The outer optional is empty: the run returned normally, so a key other than Ctrl-C does not
  // stop it.
  EXPECT_FALSE(run({"*.txt"}).has_value());
  // The prompt used up the one scripted key, which had been waiting since the first file.
  EXPECT_EQ(stop_terminal.keys_left(), 0u);
  EXPECT_EQ(stop_terminal.escapes_after_script(), 0) << "no second key was asked for";
  EXPECT_EQ(count_files(record()), 2);
}

}  // namespace
}  // namespace zelmor::test

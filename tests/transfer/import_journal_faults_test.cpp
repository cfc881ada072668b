// The fault seam at every call of the journal's own steps during an import
// (writing, syncing and renaming it, syncing the container, removing it), with
// and without syncing: whatever step fails, once the next run has opened the
// container it is exactly as before the import or exactly as after it, and
// no journal is left.
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "import_fixture.h"
#include "store/journal.h"

namespace zelmor::test {
namespace {

using fault::Op;

class ImportJournalFaults : public ImportRun {
 protected:
  const std::vector<StoredFile> earlier = {{"E.TXT", sample_text(2500, 7)}};
  const std::vector<StoredFile> taken = {{"A.TXT", sample_text(1000, 8)},
                                         {"B.TXT", sample_text(2 * kBlockSize + 300, 9)}};

  void SetUp() override {
    ImportRun::SetUp();
    put("a.txt", taken[0].bytes);
    put("b.txt", taken[1].bytes);
  }
  void TearDown() override {
    unsetenv("ZELMOR_SYNC");
    ImportRun::TearDown();
  }

  // The container after an import of `params` that `arm` may make fail, and
  // after the next run has opened it.
  Bytes import_then_reopen(bool sync, const std::function<void()>& arm) {
    setenv("ZELMOR_SYNC", sync ? "1" : "0", 1);
    make_container_with(earlier);
    bound.reset();
    arm();
    import({"*.txt"});
    fault::reset();
    bound.reset();
    Container next(container, static_cast<int64_t>(image.size()));
    next.read_or_end_run();
    return bytes();
  }
};

TEST_F(ImportJournalFaults, AFailureAtAnyJournalStepLeavesTheLibraryAsBeforeOrAfter) {
  const Bytes before = library(image, earlier);
  const Bytes after = import_then_reopen(false, [] {});
  ASSERT_NO_FATAL_FAILURE(expect_entries({earlier[0], taken[0], taken[1]}));
  ASSERT_NE(after, before);

  const Op ops[] = {Op::kHostCreate, Op::kHostOpen, Op::kHostRead, Op::kHostWrite,
                    Op::kSync,       Op::kRename,   Op::kUnlink,   Op::kTruncate};
  int as_before = 0, as_after = 0;
  for (const bool sync : {false, true}) {
    for (const Op op : ops) {
      for (int nth = 1; nth <= 4; ++nth) {
        for (const int error : {EIO, ENOSPC}) {
          SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " call " +
                       std::to_string(nth) + " errno " + std::to_string(error) +
                       (sync ? " synced" : ""));
          const Bytes now = import_then_reopen(
              sync, [&] { fault::fail_nth(op, nth, static_cast<int16_t>(error)); });
          std::vector<JournalFile> left;
          EXPECT_EQ(RollbackJournal(container).find(left), 0);
          EXPECT_TRUE(left.empty()) << left.front().path;
          if (now == before) {
            ++as_before;
            expect_entries(earlier);
          } else {
            EXPECT_EQ(now, after);
            ++as_after;
            expect_entries({earlier[0], taken[0], taken[1]});
          }
        }
      }
    }
  }
  // Both outcomes occur: some steps stop the import, some come after its commit.
  EXPECT_GT(as_before, 0);
  EXPECT_GT(as_after, 0);
}

// A failed journal begins nothing: the import ends before its first append,
// naming the journal.
TEST_F(ImportJournalFaults, AJournalThatCannotBeWrittenStopsTheImportBeforeItAppends) {
  make_container_with(earlier);
  ExitCode pending_code = ExitCode::kNone;
  fault::fail_nth(Op::kHostWrite, 1, EIO);
  std::string reason;
  try {
    import_files(console, the_container(), std::vector<std::string>{"*.txt"}, pending_code);
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.code, code_value(ExitCode::kWriteError));
    reason = end.reason;
  }
  EXPECT_EQ(reason.rfind(dir.file(".zelmor.zelmor-journal-new.")), 0u) << reason;
  EXPECT_NE(reason.find(": Input/output error"), std::string::npos) << reason;
  EXPECT_EQ(bytes(), library(image, earlier));
}

}  // namespace
}  // namespace zelmor::test

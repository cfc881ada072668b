// An import killed at each of its file operations in turn (crash points
// through the fault seam), with and without syncing: before any recovery the
// container is as before, as after, or a journal stands; once the next run
// has opened it, it is exactly as before the import or exactly as after it,
// no journal is left, and every entry reads back byte for byte. Each
// trial's points are printed beside the outcomes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "import_fixture.h"
#include "store/journal.h"
#include "support/crash_points.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;

class ImportCrashPoints : public ImportRun {
 protected:
  const std::vector<StoredFile> earlier = {{"E.TXT", sample_text(2500, 7)}};
  // B spans several copy units, so the copy's own steps are crash points too.
  const std::vector<StoredFile> taken = {{"A.TXT", sample_text(1000, 8)},
                                         {"B.TXT", sample_text(2 * kBlockSize + 300, 9)},
                                         {"C.TXT", sample_text(17, 10)}};
  // The journal files beside the library, complete or not.
  std::vector<JournalFile> journal_files() const {
    std::vector<JournalFile> files;
    EXPECT_EQ(RollbackJournal(dir.file("zelmor")).find(files), 0);
    return files;
  }
  bool journal_stands() const {
    for (const JournalFile& f : journal_files()) {
      if (!f.unfinished) return true;
    }
    return false;
  }

  void SetUp() override {
    ImportRun::SetUp();
    for (const StoredFile& f : taken) {
      std::string lower = f.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      put(lower, f.bytes);
    }
  }
  void TearDown() override {
    unsetenv("ZELMOR_SYNC");
    ImportRun::TearDown();
  }

  void fresh() {
    make_container_with(earlier);
    for (const JournalFile& f : journal_files()) fs::remove(f.path);
    bound.reset();
  }

  // The next ordinary run opens the container (and recovers it).
  Bytes reopened() {
    fault::reset();
    bound.reset();
    Container next(container, static_cast<int64_t>(image.size()));
    next.read_or_end_run();
    return bytes();
  }
};

TEST_F(ImportCrashPoints, AnImportKilledAtAnyFileOperationLeavesTheLibraryAsBeforeOrAfter) {
  std::vector<StoredFile> all = earlier;
  all.insert(all.end(), taken.begin(), taken.end());
  const Bytes before = library(image, earlier);
  for (const bool sync : {false, true}) {
    SCOPED_TRACE(sync ? "ZELMOR_SYNC=1" : "unsynced");
    if (sync)
      setenv("ZELMOR_SYNC", "1", 1);
    else
      unsetenv("ZELMOR_SYNC");
    fresh();
    import({"*.txt"});
    const Bytes after = bytes();
    ASSERT_NO_FATAL_FAILURE(expect_entries(all));
    ASSERT_TRUE(journal_files().empty());

    int as_before = 0, as_after = 0, journaled = 0;
    const CrashPoints points =
        for_each_crash_point([&] { fresh(); }, [&] { import({"*.txt"}); },
                             [&](int n) {
                               SCOPED_TRACE("killed at file operation " + std::to_string(n));
                               const Bytes left = bytes();
                               if (journal_stands()) {
                                 ++journaled;
                               } else {
                                 EXPECT_TRUE(left == before || left == after)
                                     << "changed with no journal standing, size " << left.size();
                               }
                               const Bytes now = reopened();
                               // (An unfinished journal-new may stay: the next change removes it
                               // before it begins its own.)
                               EXPECT_FALSE(journal_stands());
                               if (now == before) {
                                 ++as_before;
                                 expect_entries(earlier);
                               } else {
                                 EXPECT_EQ(now, after);
                                 ++as_after;
                                 expect_entries(all);
                               }
                               EXPECT_EQ(reopened(), now) << "a second run changed it again";
                             });
    EXPECT_TRUE(points.completed);
    std::printf(
        "import crash points%s: %d (a journal stood at %d); %d found as before, %d as after\n",
        sync ? ", ZELMOR_SYNC=1" : "", points.deaths, journaled, as_before, as_after);
    // Unsynced, the journal's removal is the import's last file operation
    // and its commit: no point lies after it.
    EXPECT_GT(as_before, 0);
    EXPECT_TRUE(!sync || as_after > 0) << "no point after the commit";
    EXPECT_GT(journaled, 0);
  }
}

}  // namespace
}  // namespace zelmor::test

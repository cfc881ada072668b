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

  void SetUp() override {
    ImportRun::SetUp();
    for (const StoredFile& f : taken) {
      std::string lower = f.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      put(lower, f.bytes);
    }
  }
  void fresh(const Bytes& before) {
    write_bytes(container, before);
    for (const JournalFile& f : journal_files(container)) fs::remove(f.path);
    bound.reset();
  }

  void expect_before_or_after(const std::vector<StoredFile>& stored, const Bytes& before,
                              const std::string& label) {
    std::vector<StoredFile> all = stored;
    all.insert(all.end(), taken.begin(), taken.end());
    expect_every_crash_point_leaves_before_or_after(
        {.path = container,
         .before = before,
         .prepare = [&] { fresh(before); },
         .change = [&] { import({"*.txt"}); },
         .reopen = [&] { return reopened(); },
         .check = [&](bool as_before) { expect_entries(as_before ? stored : all); }},
        label);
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
  expect_before_or_after(earlier, library(image, earlier), "import");
}

// The first import of an empty library writes the header and the extension
// ahead of its texts.
TEST_F(ImportCrashPoints, AFirstImportKilledAtAnyFileOperationLeavesTheLibraryEmptyOrFilled) {
  expect_before_or_after({}, library(image, {}), "first import");
}

// A library an earlier version made: the import appends the extension
// behind the texts it stores.
TEST_F(ImportCrashPoints, AnImportIntoAnEarlierLibraryKilledAnywhereLeavesItAsBeforeOrAfter) {
  std::vector<StoredEntry> entries;
  for (const StoredFile& f : earlier) entries.push_back(stored_entry(padded_name(f.name), f.bytes));
  expect_before_or_after(earlier, build_container(image, entries).bytes,
                         "import into an earlier library");
}

}  // namespace
}  // namespace zelmor::test

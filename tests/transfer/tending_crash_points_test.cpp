// A removal and a renaming from the command line killed at each of their
// file operations in turn (crash points through the fault seam), with and
// without syncing: before any recovery the library is as before, as after,
// or a journal stands; once the next run has opened it, it is byte for byte
// as before the change or as after it, and every entry it lists reads back.
// Each trial's points are printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/fault.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/notices.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "transfer/library_print.h"
#include "transfer/tending.h"

namespace zelmor::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kImage = 3000;

class TendingCrashPoints : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string path = dir.file("lib");
  const std::vector<StoredEntry> entries = {
      stored_entry(padded_name("A.TXT"), sample_text(700, 1)),
      stored_entry(padded_name("B.TXT"), sample_text(5000, 2)),
      stored_entry(padded_name("C.TXT"), sample_text(12, 3)),
      stored_entry(padded_name("D.TXT"), sample_text(900, 4))};
  const Bytes before = build_container(fake_image(kImage), entries).bytes;

  void TearDown() override { fault::reset(); }

  void fresh() { put_without_journal(path, before); }

  Bytes reopened() {
    Container next(path, kImage);
    next.read_or_end_run();
    return read_bytes(path);
  }

  // Every entry the library lists reads back as one of the texts stored.
  void expect_entries_read_back() {
    Container next(path, kImage);
    next.read_or_end_run();
    CopyBuffer buffer;
    buffer.allocate();
    for (int k = 1; k <= next.count(); ++k) {
      Bytes read;
      const auto sink = [&read](std::span<const uint8_t> bytes) {
        read.insert(read.end(), bytes.begin(), bytes.end());
        return true;
      };
      EXPECT_EQ(print_entry(next, k, buffer, sink), PrintResult::kDone);
      bool stored = false;
      for (const StoredEntry& e : entries) stored = stored || e.data == read;
      EXPECT_TRUE(stored) << "entry " << k;
    }
  }

  void each_point(const std::string& label, const std::function<void(Container&)>& change) {
    expect_every_crash_point_leaves_before_or_after(
        {.path = path,
         .before = before,
         .prepare = [&] { fresh(); },
         .change =
             [&] {
               Container lib(path, kImage);
               end_code([&] {
                 lib.read_or_end_run();
                 change(lib);
               });
             },
         .reopen = [&] { return reopened(); },
         .check = [&](bool) { expect_entries_read_back(); }},
        label);
  }
};

TEST_F(TendingCrashPoints, ARemovalKilledAtAnyFileOperationLeavesTheLibraryAsBeforeOrAfter) {
  each_point("remove", [](Container& lib) {
    Notices said;
    EXPECT_TRUE(remove_entries_or_end_run(lib, {"2", "D.TXT"}, said));
  });
}

TEST_F(TendingCrashPoints, ARenamingKilledAtAnyFileOperationLeavesTheLibraryAsBeforeOrAfter) {
  each_point("rename", [](Container& lib) {
    Notices said;
    EXPECT_TRUE(rename_entry_or_end_run(lib, "c.txt", "NOTES.TXT", said));
  });
}

}  // namespace
}  // namespace zelmor::test

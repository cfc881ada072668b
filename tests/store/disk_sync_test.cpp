// Syncing as a change needs it: on by default, off with ZELMOR_SYNC=0, and a
// file system that refuses to sync a directory (EINVAL) does not fail the
// change; the run says so once.
#include "platform/files/disk_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process/fault.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor::test {
namespace {

constexpr size_t kSyncImage = 2000;

class Syncing : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string path = dir.file("lib");
  std::vector<fault::Change> done;

  void SetUp() override {
    fault::reset();
    fresh();
  }
  void fresh() {
    // A library as this version writes it: its change is all in place.
    write_bytes(path, build_library(fake_image(kSyncImage),
                                    {stored_entry(padded_name("A.TXT"), sample_text(300, 1))})
                          .bytes);
  }
  void TearDown() override {
    fault::reset();
    unsetenv("ZELMOR_SYNC");
  }

  // A description written, every file operation recorded; the notices.
  std::vector<std::string> describe_once() {
    fault::set_recorder([this](const fault::Recorded& op) { done.push_back(op.change); });
    Container lib(path, kSyncImage);
    EXPECT_FALSE(end_code([&] {
      lib.read_or_end_run();
      lib.set_description(1, "new words");
      lib.write_changes_or_end_run();
    }));
    fault::set_recorder(nullptr);
    return lib.notices().take();
  }

  size_t syncs() const {
    return static_cast<size_t>(std::count_if(done.begin(), done.end(), [](fault::Change c) {
      return c == fault::Change::kSyncData || c == fault::Change::kSyncFile ||
             c == fault::Change::kSyncDirectory;
    }));
  }
};

TEST_F(Syncing, IsOnUnlessTurnedOffByZeroAndARecordChangeTakesFourSyncs) {
  for (const char* value : {static_cast<const char*>(nullptr), "1", "0"}) {
    SCOPED_TRACE(value ? value : "unset");
    if (value) {
      setenv("ZELMOR_SYNC", value, 1);
    } else {
      unsetenv("ZELMOR_SYNC");
    }
    done.clear();
    fresh();
    EXPECT_EQ(disk_sync::wanted(), value == nullptr || *value == '1');
    EXPECT_TRUE(describe_once().empty());
    // The journal (announcing the writes in place at once), its name, the
    // writes in place, the journal's removal.
    EXPECT_EQ(syncs(), disk_sync::wanted() ? 4u : 0u);
  }
}

TEST_F(Syncing, ADirectoryItsFileSystemWillNotSyncIsSaidOnceAndTheChangeIsMade) {
  fault::fail_nth(fault::Op::kSyncDirectory, 1, EINVAL);
  fault::fail_nth(fault::Op::kSyncDirectory, 2, EINVAL);
  const std::vector<std::string> said = describe_once();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "zelmor: " + dir.path() +
                         ": its file system does not sync directories; changes there are not "
                         "protected against power loss");
  Container again(path, kSyncImage);
  again.read_or_end_run();
  EXPECT_EQ(again.entry(1).description.str(), "new words");
  EXPECT_TRUE(journal_files(path).empty());
}

}  // namespace
}  // namespace zelmor::test

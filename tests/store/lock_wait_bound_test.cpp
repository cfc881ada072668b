// Every wait of a library reader for another run's lock follows the wait
// policy: the reader's shared lock, the exclusive lock of recovery while a
// journal stands, and a writer's lock. The notice comes before the wait ends
// at its bound, and the bound (--wait=SECONDS) ends it with code 75 and a
// reason. Thresholds are zero: nothing here sleeps or times anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/io_result.h"
#include "store/container.h"
#include "store/journal.h"
#include "support/container_builder.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using std::chrono::milliseconds;
using test::Bytes;

class LockWaitBound : public ::testing::Test {
 protected:
  test::TempDir dir;
  const Bytes image = test::fake_image(2000);
  const std::string path = dir.file("lib");
  std::vector<std::string> events;
  int other_run = -1;  // another open of the library: its flock is another run's

  void SetUp() override {
    test::write_bytes(path, test::build_container(
                                image, {test::stored_entry("A.TXT       ", test::text_bytes("a"))})
                                .bytes);
  }
  void TearDown() override {
    if (other_run >= 0) close(other_run);
  }

  void another_run_locks(int operation) {
    other_run = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(other_run, operation), 0);
  }

  // Tells the notice; with `bound`, ends the wait at once.
  LockWait policy(std::optional<milliseconds> bound) {
    LockWait wait;
    wait.notice_after = milliseconds(0);
    wait.poll_every = milliseconds(0);
    wait.give_up_after = bound;
    wait.on_long_wait = [this](const HeldBy&) { events.push_back("notice"); };
    return wait;
  }

  // Runs f; records how the run ended.
  template <typename F>
  void run(F f) {
    try {
      f();
      events.push_back("went on");
    } catch (const RunEnded& ended) {
      events.push_back("ended " + std::to_string(ended.code.value_or(-1)));
      reason = ended.reason;
    }
  }
  std::string reason;
};

TEST_F(LockWaitBound, AReaderWaitingForAWriterIsToldThenGivesUpAtTheBound) {
  another_run_locks(LOCK_EX);
  LibraryReader reader(path, static_cast<int64_t>(image.size()));
  reader.set_lock_wait(policy(milliseconds(0)));
  run([&] { reader.read_or_end_run(); });
  EXPECT_EQ(events, (std::vector<std::string>{"notice", "ended 75"}));
  EXPECT_EQ(reason, path + ": still in use by another run; gave up waiting");
}

TEST_F(LockWaitBound, RecoveryWhileAnotherRunReadsWaitsByThePolicyToo) {
  // A journal stands (the container exactly as it describes it), and
  // another run holds the readers' lock: recovery needs the writers' lock.
  const Bytes bytes = test::read_bytes(path);
  RecordBytes record{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(image.size()), kRecordSize,
              record.begin());
  JournalImage journaled;
  journaled.image_size = static_cast<int64_t>(image.size());
  journaled.old_size = static_cast<int64_t>(bytes.size());
  journaled.old_record = record;
  ASSERT_EQ(RollbackJournal(path).begin(journaled, false).outcome, JournalBegin::kWritten);
  another_run_locks(LOCK_SH);
  LibraryReader reader(path, static_cast<int64_t>(image.size()));
  reader.set_lock_wait(policy(milliseconds(0)));
  run([&] { reader.read_or_end_run(); });
  EXPECT_EQ(events, (std::vector<std::string>{"notice", "ended 75"}));

  // Once the other run is gone, the same reader recovers and reads.
  close(other_run);
  other_run = -1;
  events.clear();
  reader.set_lock_wait(policy(std::nullopt));
  run([&] { reader.read_or_end_run(); });
  EXPECT_EQ(events, (std::vector<std::string>{"went on"}));
  EXPECT_EQ(reader.count(), 1);
}

// The policy is the run's: a later step's lock says that it waits and
// keeps the bound as the first read's did.
TEST_F(LockWaitBound, EveryLockOfTheRunWaitsByItsOnePolicy) {
  Container lib(path, static_cast<int64_t>(image.size()));
  lib.set_lock_wait(policy(milliseconds(0)));
  lib.read_or_end_run();
  lib.set_description(1, "changed");
  another_run_locks(LOCK_SH);
  run([&] { lib.write_changes_or_end_run(); });
  EXPECT_EQ(events, (std::vector<std::string>{"notice", "ended 75"}));
}

}  // namespace
}  // namespace zelmor

// Removing, renaming, replacing and compacting killed with SIGKILL at random
// instants: after the next ordinary run the library is byte for byte as
// before or as after the change, every entry reads back, and a compaction's
// new file is gone once the next writer has held the lock. The delays come
// from a fixed seed, printed with how many trials found which state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/journal.h"
#include "support/child_runs.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 20261217;

pid_t start(const std::string& lib, const std::vector<std::string>& args,
            const std::string& directory) {
  return test::start_run(lib, args, directory);
}

// The journal files beside the library, complete or not.
std::vector<JournalFile> journal_files(const std::string& lib) {
  std::vector<JournalFile> files;
  EXPECT_EQ(RollbackJournal(lib).find(files), 0);
  return files;
}

long long micros_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
}

#ifdef __SANITIZE_ADDRESS__
constexpr int kTrials = 6;
#else
constexpr int kTrials = 24;
#endif

// The new files of compactions beside `lib` (in `directory`).
std::vector<std::string> compaction_files_left(const std::string& directory) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(directory)) {
    if (e.path().filename().string().starts_with(".lib.zelmor-compact")) left.push_back(e.path());
  }
  return left;
}

class TendKillTrials : public ::testing::TestWithParam<std::string> {};

TEST_P(TendKillTrials, AChangeKilledAnywhereLeavesTheLibraryAsBeforeOrAsAfter) {
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
  chmod(lib.c_str(), 0755);
  const std::vector<std::pair<std::string, size_t>> files = {
      {"e1.txt", 3u << 20}, {"e2.txt", 90000}, {"e3.txt", 6u << 20}, {"e4.txt", 2000}};
  uint32_t seed = 1;
  for (const auto& [name, size] : files)
    test::write_bytes(dir.file(name), test::sample_text(size, seed++));
  ASSERT_EQ(test::exit_status_of_run(start(lib, {"e*.txt"}, dir.path())), 0);
  ASSERT_EQ(test::exit_status_of_run(start(lib, {"--remove", "E1.TXT"}, dir.path())),
            0);                                                            // free space
  test::write_bytes(dir.file("e3.txt"), test::sample_text(4u << 20, 99));  // a replacement
  const Bytes before = test::read_bytes(lib);

  const auto reset = [&] {
    test::write_bytes(lib, before);
    chmod(lib.c_str(), 0755);
    for (const JournalFile& f : journal_files(lib)) fs::remove(f.path);
    for (const std::string& left : compaction_files_left(dir.path())) fs::remove(left);
  };
  const auto t0 = Clock::now();
  test::exit_status_of_run(start(lib, {"--list"}, dir.path()));
  const long long startup = micros_since(t0);

  struct Change {
    const char* what;
    std::vector<std::string> args;
  };
  const Change changes[] = {
      {"remove", {"--remove", "1", "3"}},
      {"rename", {"--rename", "2", "NEW.TXT"}},
      {"replace", {"--replace", "e3.txt"}},
      {"compact", {"--compact"}},
  };
  std::printf("kill trials: seed %u\n", kSeed);
  std::mt19937 random(kSeed);
  for (const Change& change : changes) {
    if (change.what != GetParam()) continue;
    reset();
    const auto c0 = Clock::now();
    ASSERT_EQ(test::exit_status_of_run(start(lib, change.args, dir.path())), 0) << change.what;
    const long long took = micros_since(c0);
    const Bytes after = test::read_bytes(lib);
    ASSERT_NE(after, before) << change.what;
    auto delay = test::kill_delays(startup, took);
    int as_before = 0, as_after = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
      reset();
      const long long wait_us = delay(random);
      const pid_t pid = start(lib, change.args, dir.path());
      usleep(static_cast<useconds_t>(wait_us));
      kill(pid, SIGKILL);
      test::exit_status_of_run(pid);
      SCOPED_TRACE(std::string(change.what) + " trial " + std::to_string(trial) +
                   ", killed after " + std::to_string(wait_us) + " us");
      EXPECT_EQ(test::exit_status_of_run(start(lib, {}, dir.path())),
                0);  // an ordinary run recovers
      const Bytes now = test::read_bytes(lib);
      EXPECT_TRUE(now == before || now == after) << "size " << now.size();
      as_before += now == before;
      as_after += now == after;
      EXPECT_TRUE(journal_files(lib).empty()) << "no kill leaves a journal file behind";
      // A writer that changes nothing (no such entry) still clears a left new file.
      EXPECT_EQ(test::exit_status_of_run(start(lib, {"--remove", "NOSUCH"}, dir.path())), 1);
      EXPECT_TRUE(compaction_files_left(dir.path()).empty());
      EXPECT_EQ(test::read_bytes(lib), now);
    }
    std::printf("  %s (%lld us): %d trials, %d as before, %d as after\n", change.what, took,
                kTrials, as_before, as_after);
  }
}

// Each change is a test of its own, so the four run side by side.
INSTANTIATE_TEST_SUITE_P(Change, TendKillTrials,
                         ::testing::Values("remove", "rename", "replace", "compact"),
                         [](const auto& test_param) { return test_param.param; });

}  // namespace
}  // namespace zelmor

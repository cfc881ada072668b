// Imports killed with SIGKILL at random instants (no handler runs, nothing is
// flushed): whatever the instant, the next ordinary run finds the library
// either exactly as before the import or exactly as after it, and every entry
// it lists reads back byte for byte through the record on disk. The delays
// come from a fixed seed, printed, and each trial's state at the kill is
// classified, so the output shows which phases the trials reached. Before
// that run, the readers that only read (--cat, --grep, --list) are run on the
// killed library made read-only, so they recover nothing: each must give the
// library exactly as before the import or exactly as after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/process.h"
#include "store/journal.h"
#include "store/record.h"
#include "support/child_runs.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 20240611;

// Starts `lib args` in `directory` with no input and no output; ZELMOR_SYNC
// as given.
pid_t start(const std::string& lib, const std::string& args, const std::string& directory,
            bool sync) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("ZELMOR_SYNC", sync ? "1" : "0", 1);
    execl(lib.c_str(), lib.c_str(), args.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct SourceSet {
  std::string label;
  std::string pattern;                 // as given to the import
  std::map<std::string, Bytes> files;  // by stored (DOS) name
};

class KillTrials : public ::testing::TestWithParam<std::string> {
 protected:
  test::TempDir dir;
  const std::string lib = dir.file("lib");
  const int64_t image_size = static_cast<int64_t>(fs::file_size(ZELMOR_IMAGE));
  std::map<std::string, Bytes> earlier;  // the entries before every trial
  Bytes before;

  void SetUp() override {
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    chmod(lib.c_str(), 0755);
    earlier = {{"E1.TXT", test::sample_text(4000, 91)}, {"E2.TXT", test::sample_text(123, 92)}};
    for (const auto& [name, bytes] : earlier) test::write_bytes(dir.file(lower(name)), bytes);
    ASSERT_EQ(test::wait_for_run(start(lib, "e*.txt", dir.path(), false)), 0);
    before = test::read_bytes(lib);
  }

  static std::string lower(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
    return name;
  }

  SourceSet make_set(const std::string& folder, const std::vector<size_t>& sizes, uint32_t seed) {
    SourceSet set{folder, folder + "/*.txt", {}};
    fs::create_directory(dir.file(folder));
    for (size_t i = 0; i < sizes.size(); ++i) {
      const std::string name = "F" + std::to_string(100 + i) + ".TXT";
      set.files[name] = test::sample_text(sizes[i], seed + static_cast<uint32_t>(i));
      test::write_bytes(dir.file(folder + "/" + lower(name)), set.files[name]);
    }
    return set;
  }

  void fresh_library() {
    test::write_bytes(lib, before);
    chmod(lib.c_str(), 0755);
    for (const JournalFile& f : journal_files()) fs::remove(f.path);
  }

  // The journal files beside the library, complete or not.
  std::vector<JournalFile> journal_files() const {
    std::vector<JournalFile> files;
    EXPECT_EQ(RollbackJournal(lib).find(files), 0);
    return files;
  }
  bool journaled() const {
    const std::vector<JournalFile> files = journal_files();
    return std::any_of(files.begin(), files.end(),
                       [](const JournalFile& f) { return !f.unfinished; });
  }

  RecordBytes record_of(const Bytes& bytes) const {
    RecordBytes raw{};
    std::memcpy(raw.data(), bytes.data() + image_size, kRecordSize);
    return raw;
  }

  // Every listed entry is one of the known texts, byte for byte, found by
  // the offset-from-end rule.
  ::testing::AssertionResult entries_read_back(const Bytes& bytes, const SourceSet& set) const {
    const file_record_type record = decode_record(record_of(bytes));
    const int n = count_files(record);
    for (int k = 1; k <= n; ++k) {
      std::string name = record[k].name.str();
      name.erase(name.find_last_not_of(' ') + 1);
      const Bytes* want = earlier.count(name)     ? &earlier.at(name)
                          : set.files.count(name) ? &set.files.at(name)
                                                  : nullptr;
      if (!want) return ::testing::AssertionFailure() << "unknown entry " << name;
      const int64_t start = static_cast<int64_t>(bytes.size()) - record[k].offset;
      if (start < image_size + static_cast<int64_t>(kRecordSize) ||
          start + record[k].size > static_cast<int64_t>(bytes.size()) ||
          !std::equal(want->begin(), want->end(), bytes.begin() + start) ||
          record[k].size != static_cast<int32_t>(want->size())) {
        return ::testing::AssertionFailure() << "entry " << k << " " << name << " misread";
      }
    }
    for (const auto& [name, data] : earlier) {
      if (!std::any_of(record.begin(), record.begin() + n,
                       [&](const Entry& e) { return e.name.str().starts_with(name); })) {
        return ::testing::AssertionFailure() << "earlier entry " << name << " lost";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Appended bytes that end exactly behind a whole file of the import.
  static bool between_files(int64_t appended, const file_record_type& after, int first_new) {
    int64_t sum = 0;
    for (int k = first_new; k <= count_files(after); ++k) {
      sum += after[k].size;
      if (sum == appended) return true;
    }
    return false;
  }

  // What --cat of every known entry, --grep and --list print (status and
  // standard output; standard error may say that a journal stands).
  std::string readers_see(const SourceSet& set) const {
    std::string names = "--cat";
    for (const auto& [name, bytes] : earlier) names += " " + name;
    for (const auto& [name, bytes] : set.files) names += " " + name;
    std::string seen;
    for (const std::string& args : {names, std::string("--grep xyz"), std::string("--list=tsv")}) {
      const test::ProcessResult r = test::run_process(lib, args, dir.path());
      seen += std::to_string(r.status) + "\n" + r.out;
    }
    return seen;
  }

  // The same, on the library as it stands now, without changing it.
  std::string readers_see_read_only(const SourceSet& set) const {
    chmod(lib.c_str(), 0555);  // no write bit: no run may recover it
    std::string seen = readers_see(set);
    chmod(lib.c_str(), 0755);
    return seen;
  }

  // What the kill left, before any recovery.
  std::string phase(const Bytes& left, const Bytes& after) const {
    const bool journaled = this->journaled();
    if (!journal_files().empty() && !journaled) return "writing the journal";
    if (!journaled) {
      if (left == before) return "before the journal";
      if (left == after) return "committed";
      return "UNPROTECTED";
    }
    if (record_of(left) != record_of(before)) return "record written, not committed";
    const int64_t appended = static_cast<int64_t>(left.size() - before.size());
    if (appended == 0) return "journaled, nothing appended";
    const file_record_type done = decode_record(record_of(after));
    return between_files(appended, done, count_files(decode_record(record_of(before))) + 1)
               ? "between files"
               : "mid-copy";
  }
};

// Under AddressSanitizer a run is several times slower and the release pass
// has already run every trial: there the point is the sanitizers' view of
// the same paths, which an eighth of the trials gives.
#ifdef __SANITIZE_ADDRESS__
constexpr int kTrialShare = 8;
#else
constexpr int kTrialShare = 1;
#endif

TEST_P(KillTrials, AnImportKilledAnywhereLeavesTheLibraryAsBeforeOrAsAfter) {
  std::printf("kill trials: seed %u\n", kSeed);
  std::mt19937 random(kSeed);
  std::vector<size_t> small_sizes;
  for (int i = 0; i < 24; ++i) small_sizes.push_back(500 + random() % 30000);
  const SourceSet sets[] = {
      GetParam() == "small" ? make_set("small", small_sizes, 1)
                            : make_set("large", {6u << 20, 20000, 8u << 20, 777}, 50),
  };

  // Most of a short import is the program starting: the delays start from
  // half of an ordinary run's time, so most kills land in the import itself.
  const auto s0 = Clock::now();
  test::wait_for_run(start(lib, "", dir.path(), false));
  const long long startup =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s0).count();
  std::map<std::string, int> phases;
  int trials = 0, as_before = 0, as_after = 0;
  for (const SourceSet& set : sets) {
    for (const bool sync : {false, true}) {
      // One uninterrupted import: the state after, and how long it takes.
      fresh_library();
      const auto t0 = Clock::now();
      ASSERT_EQ(test::wait_for_run(start(lib, set.pattern, dir.path(), sync)), 0);
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
      const Bytes after = test::read_bytes(lib);
      ASSERT_TRUE(entries_read_back(after, set));
      const std::string readers_after = readers_see(set);
      fresh_library();
      const std::string readers_before = readers_see(set);
      const int count = (set.label == "small" ? 70 : 30) / kTrialShare;
      std::printf("  %s files%s: an import takes %lld us; %d trials\n", set.label.c_str(),
                  sync ? ", ZELMOR_SYNC=1" : "", static_cast<long long>(took.count()), count);
      auto delay = test::kill_delays(startup, took.count());

      for (int trial = 0; trial < count; ++trial) {
        fresh_library();
        const long long wait_us = delay(random);
        const pid_t pid = start(lib, set.pattern, dir.path(), sync);
        usleep(static_cast<useconds_t>(wait_us));
        kill(pid, SIGKILL);
        test::wait_for_run(pid);
        const Bytes left = test::read_bytes(lib);
        const std::string where = phase(left, after);
        ++phases[where];
        ++trials;
        const std::string readers = readers_see_read_only(set);
        ASSERT_EQ(test::read_bytes(lib), left);

        const int status =
            test::wait_for_run(start(lib, "", dir.path(), false));  // an ordinary run
        const Bytes now = test::read_bytes(lib);
        SCOPED_TRACE(set.label + " trial " + std::to_string(trial) + ", killed after " +
                     std::to_string(wait_us) + " us, " + where);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(journal_files().empty()) << "no kill leaves a journal file behind";
        EXPECT_TRUE(now == before || now == after) << "size " << now.size();
        EXPECT_TRUE(readers == (now == before ? readers_before : readers_after))
            << "the readers saw neither the library before nor after";
        as_before += now == before;
        as_after += now == after;
        EXPECT_TRUE(entries_read_back(now, set));
      }
    }
  }
  std::printf("kill trials: %d in all, %d found as before, %d as after\n", trials, as_before,
              as_after);
  for (const auto& [where, n] : phases) std::printf("  killed %s: %d\n", where.c_str(), n);
  EXPECT_EQ(phases.count("UNPROTECTED"), 0u);
  // Whether any kill landed while the journal stood is a matter of timing;
  // the release pass, with all the trials, makes sure of it.
  if (kTrialShare == 1) {
    EXPECT_GT(
        phases["mid-copy"] + phases["between files"] + phases["record written, not committed"], 0)
        << "no trial was killed while the journal stood";
  }
}

// Each set of files is a test of its own, so the two run side by side.
INSTANTIATE_TEST_SUITE_P(Import, KillTrials, ::testing::Values("small", "large"),
                         [](const auto& test_param) { return test_param.param; });

}  // namespace
}  // namespace zelmor

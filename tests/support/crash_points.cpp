// The child leaves by _exit whatever the run did (a completed run, an ended
// one, an exception): nothing of the test framework's state runs twice.
#include "support/crash_points.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process/fault.h"

namespace zelmor::test {

// A run of three file operations dies at n = 1, 2 and 3 and ends by itself at n = 4, which gives
// three deaths and sets completed. When a child cannot be started or waited for, a test failure is
// recorded and the points so far are returned with completed still false.
CrashPoints for_each_crash_point(const std::function<void()>& prepare,
                                 const std::function<void()>& run,
                                 const std::function<void(int n)>& after_death, int max_points) {
  CrashPoints points;
  for (int n = 1; n <= max_points; ++n) {
    prepare();
    // fork copies unflushed stdio buffers, and a child that flushed its copy would print the
    // parent's pending output again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      fault::reset();
      // Armed after the fork, so the crash point exists in the child alone and the parent's own
      // file operations go on.
      fault::die_at_operation(n);
      try {
        run();
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
      ADD_FAILURE() << "no child for crash point " << n;
      return points;
    }
    // Only SIGKILL counts as a death at the crash point. A child that ended otherwise stops the
    // loop, and unless it exited with 0 that is a test failure too.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "crash point " << n << ": " << status;
      points.completed = true;
      return points;
    }
    ++points.deaths;
    after_death(n);
  }
  return points;
}

std::vector<JournalFile> journal_files(const std::string& path) {
  std::vector<JournalFile> files;
  EXPECT_EQ(RollbackJournal(path).find(files), 0);
  return files;
}

bool journal_stands(const std::string& path) {
  for (const JournalFile& f : journal_files(path)) {
    if (!f.unfinished) return true;
  }
  return false;
}

void put_without_journal(const std::string& path, const Bytes& bytes) {
  write_bytes(path, bytes);
  // Unfinished journals go as well as complete ones, since journal_files returns both.
  for (const JournalFile& f : journal_files(path)) std::remove(f.path.c_str());
}

namespace {

struct JournaledDeaths {
  CrashPoints points;
  int journaled = 0;  // deaths at which a complete journal stood
  int as_before = 0;  // found as before the change once reopened
  int as_after = 0;   // found as after it
};

JournaledDeaths each_death(const JournaledChange& change, const Bytes& after,
                           const std::string& label) {
  JournaledDeaths deaths;
  deaths.points = for_each_crash_point(change.prepare, change.change, [&](int n) {
    SCOPED_TRACE(label + " killed at file operation " + std::to_string(n));
    // With a complete journal standing the library may be half changed, so its bytes are compared
    // only after reopening. Without one there is nothing to undo a partial change from, so they
    // must already match a whole state.
    if (journal_stands(change.path)) {
      ++deaths.journaled;
    } else {
      const Bytes left = read_bytes(change.path);
      EXPECT_TRUE(left == change.before || left == after)
          << "changed with no journal standing, size " << left.size();
    }
    fault::reset();
    const Bytes now = change.reopen();
    // (An unfinished temporary journal may stay: the next change removes
    // it before it begins its own.)
    EXPECT_FALSE(journal_stands(change.path));
    EXPECT_TRUE(now == change.before || now == after);
    // Adds 0 or 1. A library that matches neither state raises neither count, and the expectation
    // above has then failed.
    deaths.as_before += now == change.before;
    deaths.as_after += now == after;
    if (change.check) change.check(now == change.before);
    EXPECT_EQ(change.reopen(), now) << "a second run changed it again";
  });
  return deaths;
}

}  // namespace

void expect_every_crash_point_leaves_before_or_after(const JournaledChange& change,
                                                     const std::string& label) {
  for (const bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "ZELMOR_SYNC=1" : "ZELMOR_SYNC=0");
    // Forked children inherit the environment, so the setting holds for the whole pass in parent
    // and child alike.
    setenv("ZELMOR_SYNC", synced ? "1" : "0", 1);
    change.prepare();
    // Made once in the parent with no crash point, because its result is the state that what each
    // killed run leaves is compared with.
    change.change();
    const Bytes after = read_bytes(change.path);
    EXPECT_NE(after, change.before) << label << " changed nothing";
    EXPECT_TRUE(journal_files(change.path).empty()) << label << " left a journal";
    if (change.check) change.check(false);
    const JournaledDeaths deaths = each_death(change, after, label);
    EXPECT_TRUE(deaths.points.completed) << label;
    EXPECT_GT(deaths.journaled, 0) << label << ": no journal was seen at any point";
    // Unsynced, the journal's removal is the change's last file operation
    // and its commit: no point lies after it.
    EXPECT_GT(deaths.as_before, 0) << label;
    EXPECT_TRUE(!synced || deaths.as_after > 0) << label << ": no point after the commit";
    std::printf("%s crash points%s: %d (a journal stood at %d); %d found as before, %d as after\n",
                label.c_str(), synced ? ", ZELMOR_SYNC=1" : "", deaths.points.deaths,
                deaths.journaled, deaths.as_before, deaths.as_after);
  }
  unsetenv("ZELMOR_SYNC");
}

}  // namespace zelmor::test

// Crash points: a run repeated in child processes, each killed at the next
// file operation through the fault seam (n = 1, 2, ... until one run
// completes), so every instant between two file operations is tried once,
// in order, where random kills only sample them. The parent looks at what
// each death left behind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/journal.h"
#include "support/test_support.h"

namespace zelmor::test {

struct CrashPoints {
  int deaths = 0;          // runs killed, one at each file operation of a whole run
  bool completed = false;  // the last run went to its end under no crash point
};

// For n = 1, 2, ...: `prepare` in the parent (the state before the run),
// then `run` in a child process that dies at its n-th file operation;
// `after_death(n)` in the parent once it has died. Stops at the first run
// that ends by itself (it had fewer than n operations), or after
// `max_points` deaths, which `completed` then tells.
CrashPoints for_each_crash_point(const std::function<void()>& prepare,
                                 const std::function<void()>& run,
                                 const std::function<void(int n)>& after_death,
                                 int max_points = 10000);

// The files beside the library at `path` that carry a journal's name, as
// the program writes them (.NAME.zelmor-journal.XXXXXX, and its temporary
// while being written), complete or not.
std::vector<JournalFile> journal_files(const std::string& path);
// A complete journal stands beside it: a change is under way.
bool journal_stands(const std::string& path);
// `bytes` written at `path`, with no journal file beside it.
void put_without_journal(const std::string& path, const Bytes& bytes);

// A change to a library made through its journal, for
// expect_every_crash_point_leaves_before_or_after.
struct JournaledChange {
  std::string path;               // the library
  Bytes before;                   // the library before the change, byte for byte
  std::function<void()> prepare;  // puts `before` in place, no journal beside it
  std::function<void()> change;   // the change; may end the run
  // The next ordinary run opens the library (and recovers it); the bytes
  // it then holds.
  std::function<Bytes()> reopen;
  // What else to look at once the change is made or undone (the entries
  // read back, ...); `as_before`: the library is as before the change.
  std::function<void(bool as_before)> check = {};
};

// The change made once whole (which gives the library after it), then
// killed at each of its file operations in turn, with ZELMOR_SYNC=0 and
// ZELMOR_SYNC=1. Expects, at every point: with no journal standing the
// library is as before or as after; once reopened it is as before or after
// and no journal stands; a second run changes it no more. Also expects the
// run to complete at last, a journal to have stood at some point (the
// watch sees what the program writes), and a point found as before (and,
// synced, one as after: the commit is then no longer the last file
// operation). Prints the counts under `label`.
void expect_every_crash_point_leaves_before_or_after(const JournaledChange& change,
                                                     const std::string& label);

}  // namespace zelmor::test

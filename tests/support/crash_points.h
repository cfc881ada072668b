// Crash points: a run repeated in child processes, each killed at the next
// file operation through the fault seam (n = 1, 2, ... until one run
// completes), so every instant between two file operations is tried once,
// in order, where random kills only sample them. The parent looks at what
// each death left behind.
#pragma once

#include <functional>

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

}  // namespace zelmor::test

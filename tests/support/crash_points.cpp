// The child leaves by _exit whatever the run did (a completed run, an ended
// one, an exception): nothing of the test framework's state runs twice.
#include "support/crash_points.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process/fault.h"

namespace zelmor::test {

CrashPoints for_each_crash_point(const std::function<void()>& prepare,
                                 const std::function<void()>& run,
                                 const std::function<void(int n)>& after_death, int max_points) {
  CrashPoints points;
  for (int n = 1; n <= max_points; ++n) {
    prepare();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      fault::reset();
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

}  // namespace zelmor::test

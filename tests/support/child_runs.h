// Waiting for a run of the real container that a test started. A run that
// is still going after the bound is stuck (every run a test starts ends by
// itself): what it waits on is recorded as a test failure, and it is
// killed, so that a hang shows where it hangs instead of running into the
// test's timeout with nothing said.
#pragma once

#include <sys/types.h>

#include <random>
#include <string>
#include <vector>

namespace zelmor::test {

// Starts `lib ARGS...` in `directory`: no input, standard output and error
// into `out`, and unsynced (ZELMOR_SYNC=0).
pid_t start_run(const std::string& lib, const std::vector<std::string>& args,
                const std::string& directory, const std::string& out = "/dev/null");

// The exit status of `pid` (-1 when a signal ended it), waited for as below.
int exit_status_of_run(pid_t pid);

// The raw wait status of `pid`, or of its kill once it overran the bound.
int wait_for_run(pid_t pid, int bound_seconds = 120);

// What `pid` is doing: its command, kernel wait channel and stack, open
// files, and the file locks of the system.
std::string stuck_run_report(pid_t pid);

// The delays, in microseconds, at which a kill trial kills a run: from half
// an ordinary start (`startup`, most of a short run is the program
// starting) to a little past the whole uninterrupted run (`run`). Both are
// measured on a machine that may be loaded, so the start can outlast the
// run measured after it; the span then still runs from low to high
// (a distribution whose low end lies above its high end is undefined, and
// drew delays of hours).
std::uniform_int_distribution<long long> kill_delays(long long startup, long long run);

}  // namespace zelmor::test

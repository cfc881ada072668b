// Waiting for a run of the real container that a test started. A run that
// is still going after the bound is stuck (every run a test starts ends by
// itself): what it waits on is recorded as a test failure, and it is
// killed, so that a hang shows where it hangs instead of running into the
// test's timeout with nothing said.
#pragma once

#include <sys/types.h>

#include <string>

namespace zelmor::test {

// The raw wait status of `pid`, or of its kill once it overran the bound.
int wait_for_run(pid_t pid, int bound_seconds = 120);

// What `pid` is doing: its command, kernel wait channel and stack, open
// files, and the file locks of the system.
std::string stuck_run_report(pid_t pid);

}  // namespace zelmor::test

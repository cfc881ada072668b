// Whether standard output took what a run wrote there. A script reads a
// run's output as its result, so output lost on the way (a full disk, a
// closed pipe) is a failure of the run: said once on standard error, as
// "zelmor: standard output: REASON", and the caller ends with its failure
// status.
#pragma once

#include <cstdio>

#include "shell/option_stderr.h"

namespace zelmor {

// Flushes `out`; false, having said why on `err`, when a write to it failed
// then or before, or when `written_error` (the errno of a write a terminal
// made to the same output through its own descriptor; 0: none) names one.
[[nodiscard]] bool output_reached(std::FILE* out, OptionStderr& err, int written_error = 0);

}  // namespace zelmor

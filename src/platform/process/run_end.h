// Ending the run from any depth. A failure throws RunEnded, carrying the code
// the run ends with, or none when the code already pending stands (a signal,
// a key that leaves); the exception unwinds to the shell, which runs the exit
// procedure exactly once. Only the shell catches RunEnded: the full run
// (run.cpp) and the options answered without the screen (option_library.cpp,
// tend_option.cpp). A failure of a file also carries the file and the
// system's reason ("PATH: reason"), which the shell adds on standard error to
// the report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zelmor {

struct RunEnded {
  std::optional<int16_t> code;
  std::string reason;  // "PATH: reason" of the failure; empty when none is known
};

[[noreturn]] inline void end_the_run(std::optional<int16_t> code = std::nullopt,
                                     std::string reason = {}) {
  throw RunEnded{code, std::move(reason)};
}

}  // namespace zelmor

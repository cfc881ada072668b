// Ending the run from any depth. A failure throws RunEnded, carrying the code
// the run ends with, or none when the code already pending stands (a signal,
// a key that leaves); the exception unwinds to the shell, which runs the exit
// procedure exactly once. Nothing else catches RunEnded.
#pragma once

#include <cstdint>
#include <optional>

namespace zelmor {

struct RunEnded {
  std::optional<int16_t> code;
};

[[noreturn]] inline void end_the_run(std::optional<int16_t> code = std::nullopt) {
  throw RunEnded{code};
}

}  // namespace zelmor

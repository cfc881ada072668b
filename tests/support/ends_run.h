// Running code that may end the run, as the shell would see it: the code the
// run ends with is the one RunEnded carries, or the pending code when it
// carries none.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/process/run_end.h"
#include "store/exit_code.h"

namespace zelmor::test {

// The code the run ended with, or empty when `f` returned. `pending` is read
// once the run has ended, so `f` may set it on its way.
template <typename F>
std::optional<int16_t> end_code(F&& f, const ExitCode& pending = ExitCode::kNone) {
  try {
    f();
  } catch (const RunEnded& ended) {
    return ended.code.value_or(code_value(pending));
  }
  return std::nullopt;
}

// The code a run ends with after `f`, which leaves the catalogue (returning
// how, as show_catalogue does) or ends the run from inside.
template <typename F>
int16_t catalogue_end_code(F&& f, ExitCode pending = ExitCode::kNone) {
  std::optional<ExitCode> named;
  const std::optional<int16_t> ended = end_code([&] { named = f().code; }, pending);
  return ended ? *ended : code_value(named.value_or(pending));
}

// Holds when `f` ends the run with `expected`.
template <typename F>
::testing::AssertionResult ends_run(F&& f, ExitCode expected, ExitCode pending = ExitCode::kNone) {
  const std::optional<int16_t> code = end_code(f, pending);
  if (!code) return ::testing::AssertionFailure() << "the run went on";
  if (*code != code_value(expected)) {
    return ::testing::AssertionFailure()
           << "the run ended with " << *code << ", not " << code_value(expected);
  }
  return ::testing::AssertionSuccess();
}

// Holds when `f` ends the run, whatever the code.
template <typename F>
::testing::AssertionResult ends_run(F&& f) {
  if (end_code(f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the run went on";
}

}  // namespace zelmor::test

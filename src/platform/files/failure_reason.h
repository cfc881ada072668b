// Why a file operation failed, in the system's words: the host file and the
// errno, for the line a failure report adds on standard error
// ("zelmor: PATH: Permission denied"). The DOS code alone cannot say which
// file or why.
#pragma once

#include <string>
#include <utility>

namespace zelmor {

struct [[nodiscard]] FailureReason {
  FailureReason() = default;
  FailureReason(std::string path_in, int error_in, std::string text_in = {})
      : path(std::move(path_in)), error(error_in), text(std::move(text_in)) {}

  std::string path;  // the host path, or the name as given when it names no file
  int error = 0;     // errno; 0 while no failure has been recorded
  // Said in place of the system's text where that would mislead (a file
  // replaced under this run's hands is no "Stale file handle").
  std::string text;

  bool empty() const { return error == 0; }
  // The file was refused for writing because it is being executed.
  bool in_use() const;
  // "PATH: reason" (strerror, or text); "" when empty. A file refused for
  // writing because it is being executed (ETXTBSY) can only be a library
  // that a run is starting from or running in place, which is no lasting
  // state: the reason says so instead of "Text file busy".
  std::string describe() const;
};

// What a write refused with ETXTBSY is told as.
inline constexpr const char* kInUseText =
    "in use by a run that is starting or running in place; try again";

}  // namespace zelmor

// Why a file operation failed, in the system's words: the host file and the
// errno, for the line a failure report adds on standard error
// ("zelmor: PATH: Permission denied"). The DOS code alone cannot say which
// file or why.
#pragma once

#include <string>

namespace zelmor {

struct [[nodiscard]] FailureReason {
  std::string path;  // the host path, or the name as given when it names no file
  int error = 0;     // errno; 0 while no failure has been recorded

  bool empty() const { return error == 0; }
  // "PATH: reason" (strerror); "" when empty.
  std::string describe() const;
};

}  // namespace zelmor

// strerror's text for the reason; the path is shown exactly as recorded.
#include "platform/files/failure_reason.h"

#include <cstring>

namespace zelmor {

std::string FailureReason::describe() const {
  if (empty()) return "";
  return path + ": " + std::strerror(error);
}

}  // namespace zelmor

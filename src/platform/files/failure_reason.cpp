// strerror's text for the reason; the path is shown exactly as recorded.
#include "platform/files/failure_reason.h"

#include <cerrno>
#include <cstring>

namespace zelmor {

bool FailureReason::in_use() const {
  return error == ETXTBSY;
}

std::string FailureReason::describe() const {
  if (empty()) return "";
  if (!text.empty()) return path + ": " + text;
  if (in_use()) return path + ": " + kInUseText;
  return path + ": " + std::strerror(error);
}

}  // namespace zelmor

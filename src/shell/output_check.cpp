// A stream's error flag stays set once a write failed, whatever came after
// it; errno then still holds that write's reason unless a later call
// failed, which would have failed for the same reason.
#include "shell/output_check.h"

#include <cerrno>
#include <string>

#include "platform/files/failure_reason.h"

namespace zelmor {

bool output_reached(std::FILE* out, OptionStderr& err, int written_error) {
  int error = written_error;
  const bool stream_failed = std::fflush(out) != 0 || std::ferror(out);
  if (stream_failed && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0) return true;
  err.say("zelmor: " + FailureReason{"standard output", error}.describe());
  return false;
}

}  // namespace zelmor

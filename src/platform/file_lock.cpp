// flock on an O_RDONLY descriptor of its own: the lock never makes the file
// "busy" for being started, and it goes away with the process however the
// process ends. An interrupted wait lets a pending signal end the run (unless
// held) and otherwise waits on.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/io_result.h"
#include "platform/signals.h"

namespace zelmor {

int16_t FileLock::acquire(const std::string& path, Mode mode) {
  release();
  const dospath::Resolved r = dospath::resolve(path);
  if (r.code != io::kOk) return r.code;
  if (r.kind != dospath::Kind::File) {
    return r.kind == dospath::Kind::Missing ? io::kFileNotFound : io::kAccessDenied;
  }
  const int fd = open(r.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return io::from_errno(errno);
  const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) {
      const int16_t code = io::from_errno(errno);
      close(fd);
      return code;
    }
    try {
      signals::check();  // a run waiting for another run's lock can still be ended
    } catch (...) {
      close(fd);
      throw;
    }
  }
  fd_ = fd;
  return io::kOk;
}

void FileLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the only descriptor of the open file drops its flock
  fd_ = -1;
}

}  // namespace zelmor

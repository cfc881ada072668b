// The path is followed when it is compared (a link to the held file is the
// held file); a file taking the held one's place is opened without following
// a link (open_no_follow), since the started program's path is already
// resolved and a link there can only have been put in its place since.
#include "platform/files/held_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelmor {
namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint32_t>(st.st_uid)};
}

}  // namespace

int HeldFile::open_flags(const std::string& host_path, int extra) {
  close();
  // O_NONBLOCK: a FIFO put at the path must not hang the run before it is
  // found to be no regular file.
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra);
  if (fd < 0) return errno == ELOOP && (extra & O_NOFOLLOW) ? EPERM : errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return error;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  path_ = host_path;
  identity_ = identity_of(st);
  return 0;
}

int HeldFile::open(const std::string& host_path) {
  return open_flags(host_path, 0);
}

int HeldFile::open_no_follow(const std::string& host_path) {
  return open_flags(host_path, O_NOFOLLOW);
}

void HeldFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string HeldFile::reopen_path() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

PathNames what_path_names(const std::string& host_path, const FileIdentity& held,
                          FileIdentity* other) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return PathNames::kNoFile;
  const FileIdentity now = identity_of(st);
  if (now.same_file(held)) return PathNames::kHeldFile;
  if (other) *other = now;
  return PathNames::kOtherFile;
}

}  // namespace zelmor

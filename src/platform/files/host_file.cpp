// HostFile and the path primitives on POSIX calls. O_NONBLOCK on every open
// keeps a FIFO slipped in under a name from blocking; the descriptor is
// checked to be a regular file before anything is read or written.
#include "platform/files/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor::host {
namespace {

// The armed code of this call of `op`, or 0: the common preamble.
int before(fault::Op op) {
  signals::check();
  return fault::take(op);
}

// Opens with O_NONBLOCK and keeps the descriptor only for a regular file.
int open_regular(const std::string& path, int flags, unsigned mode, int& fd) {
  fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    fd = -1;
    return err;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int write_loop(int fd, const uint8_t* data, size_t count, int64_t position) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = position < 0
                          ? ::write(fd, data + done, count - done)
                          : ::pwrite(fd, data + done, count - done,
                                     static_cast<off_t>(position + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

HostFile::~HostFile() {
  if (fd_ >= 0) ::close(fd_);
}

int HostFile::create_exclusive(const std::string& path, unsigned mode) {
  if (const int err = before(fault::Op::HostCreate)) return err;
  if (fd_ >= 0) return EBUSY;
  // O_EXCL also refuses a symbolic link of that name, dangling or not.
  if (const int err = open_regular(path, O_WRONLY | O_CREAT | O_EXCL, mode & 0777, fd_)) return err;
  // Exactly `mode`: the umask is meant for a user's own files, not for a
  // file whose readers are the container's readers.
  if (fchmod(fd_, static_cast<mode_t>(mode & 0777)) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.c_str());
    return err;
  }
  return 0;
}

int HostFile::open_existing(const std::string& path) {
  if (const int err = before(fault::Op::HostOpen)) return err;
  if (fd_ >= 0) return EBUSY;
  return open_regular(path, O_RDWR, 0, fd_);
}

int HostFile::write_all(const uint8_t* data, size_t count) {
  if (const int err = before(fault::Op::HostWrite)) return err;
  if (fd_ < 0) return EBADF;
  return write_loop(fd_, data, count, -1);
}

int HostFile::write_at(int64_t position, const uint8_t* data, size_t count) {
  if (const int err = before(fault::Op::HostWrite)) return err;
  if (fd_ < 0) return EBADF;
  if (position < 0) return EINVAL;
  return write_loop(fd_, data, count, position);
}

int HostFile::truncate(int64_t size) {
  if (const int err = before(fault::Op::Truncate)) return err;
  if (fd_ < 0) return EBADF;
  if (size < 0) return EINVAL;
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int HostFile::sync() {
  if (const int err = before(fault::Op::Sync)) return err;
  if (fd_ < 0) return EBADF;
  return ::fsync(fd_) == 0 ? 0 : errno;
}

int HostFile::close() {
  if (fd_ < 0) return EBADF;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int read_small_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (const int err = before(fault::Op::HostRead)) return err;
  int fd = -1;
  if (const int err = open_regular(path, O_RDONLY, 0, fd)) return err;
  bytes.resize(limit);
  size_t done = 0;
  int err = 0;
  while (done < limit) {
    const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(err == 0 ? done : 0);
  return err;
}

int sync_directory(const std::string& directory) {
  if (const int err = before(fault::Op::Sync)) return err;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

int rename_file(const std::string& from, const std::string& to) {
  if (const int err = before(fault::Op::Rename)) return err;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a second link refuses an existing name
  // just as well, and dropping the first name completes the move.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int remove_file(const std::string& path) {
  if (const int err = before(fault::Op::Unlink)) return err;
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int permission_bits(const std::string& path, unsigned& mode) {
  mode = 0;
  signals::check();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  mode = static_cast<unsigned>(st.st_mode & 0777);
  return 0;
}

int file_size(const std::string& path, int64_t& size) {
  size = 0;
  signals::check();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  size = static_cast<int64_t>(st.st_size);
  return 0;
}

int directory_writable(const std::string& directory) {
  signals::check();
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace zelmor::host

// The path is followed when it is compared (a link to the held file is the
// held file); a file taking the held one's place is opened without following
// a link (open_no_follow), since the started program's path is already
// resolved and a link there can only have been put in its place since.
#include "platform/files/held_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace zelmor {
namespace {

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint32_t>(st.st_uid)};
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

}  // namespace

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), identity_(other.identity_) {
  other.fd_ = -1;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    identity_ = other.identity_;
    other.fd_ = -1;
  }
  return *this;
}

int HeldFile::open_flags(const std::string& host_path, int extra) {
  close();
  refused_kind_ = FileKind::kRegular;
  // O_NONBLOCK: a FIFO put at the path must not hang the run before it is
  // found to be no regular file.
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra);
  if (fd < 0) return errno == ELOOP && (extra & O_NOFOLLOW) ? EPERM : errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode)) {
    refused_kind_ = kind_of(st.st_mode);
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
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

std::string HeldFile::resolved_path() const {
  std::string path(4096, '\0');
  const ssize_t n = readlink(reopen_path().c_str(), path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size() || path.front() != '/') return {};
  path.resize(static_cast<size_t>(n));
  if (path.ends_with(" (deleted)")) return {};
  return path;
}

bool HeldFile::read_at(int64_t position, uint8_t* out, size_t count) const {
  return position >= 0 && descriptor_reader(fd_)(static_cast<uint64_t>(position), out, count);
}

elf::ReadAt HeldFile::reader() const {
  return descriptor_reader(fd_);
}

elf::ReadAt descriptor_reader(int descriptor) {
  return [descriptor](uint64_t position, uint8_t* out, size_t count) {
    if (descriptor < 0 || position > static_cast<uint64_t>(INT64_MAX - count)) return false;
    size_t done = 0;
    while (done < count) {
      const ssize_t n =
          ::pread(descriptor, out + done, count - done, static_cast<off_t>(position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
}

int64_t HeldFile::size_now() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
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

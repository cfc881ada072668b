// Reservation uses fallocate rather than posix_fallocate: the latter quietly
// emulates itself by writing zeros, while we want to know when the file
// system has no allocation call so that we write our own buffer instead.
#include "platform/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault.h"
#include "platform/io_result.h"
#include "platform/signals.h"

namespace zelmor {
namespace {

int16_t write_error(int err) {
  return err == ENOSPC || err == EDQUOT ? io::kDiskWriteError : io::from_errno(err, true);
}

bool allocation_unsupported(int err) {
  return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// Writes fill[0..count) at fd's position; the count that reached the file
// goes to `done`.
int16_t write_all(int fd, const uint8_t* fill, uint32_t count, uint32_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, fill + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return write_error(errno);
    if (n == 0) return io::kDiskWriteError;
    done += static_cast<uint32_t>(n);
  }
  return io::kOk;
}

// Reserves count bytes at fd's position and moves the position behind them.
int16_t reserve_at_position(int fd, const uint8_t* fill, uint32_t count, uint32_t& done) {
  done = 0;
  if (count == 0) return io::kOk;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return write_error(errno);
  int rc;
  do {
    rc = ::fallocate(fd, 0, at, count);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (allocation_unsupported(errno)) return write_all(fd, fill, count, done);
    return write_error(errno);
  }
  if (::lseek(fd, at + static_cast<off_t>(count), SEEK_SET) < 0) return write_error(errno);
  done = count;
  return io::kOk;
}

}  // namespace

int16_t BlockReserve(DosFile& file, const uint8_t* fill, uint32_t count, uint32_t* reserved) {
  if (reserved) *reserved = 0;
  signals::check();
  if (!file.is_open()) return io::kFileNotOpen;
  // Both counts advance on every write call, as for DosFile::BlockWrite.
  const int16_t injected = fault::take(fault::Op::Write);
  const uint32_t limit = fault::take_write_limit(count);
  if (injected) return injected;
  uint32_t done = 0;
  const int16_t code = reserve_at_position(file.native_handle(), fill, limit, done);
  if (reserved) *reserved = done;
  if (code != io::kOk) return code;
  return done < count ? io::kDiskWriteError : io::kOk;
}

int16_t RewriteNew(DosFile& file) {
  // The DOS view decides what "exists" means (case-insensitive names,
  // aliases), so ask the binding itself before creating.
  const int16_t probe = file.Reset();
  if (probe == io::kOk) {
    file.Close();
    return kFileExists;
  }
  if (probe != io::kFileNotFound) return probe;
  return file.Rewrite();
}

int16_t make_executable(DosFile& file) {
  if (!file.is_open()) return io::kFileNotOpen;
  const int fd = file.native_handle();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io::from_errno(errno, true);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = (st.st_mode & 07777) | (0111 & ~mask);
  if (::fchmod(fd, mode) != 0) return io::from_errno(errno, true);
  return io::kOk;
}

bool same_host_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty()) return false;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zelmor

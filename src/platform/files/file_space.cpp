// Room is reserved with fallocate and FALLOC_FL_KEEP_SIZE behind the file's
// end, where the bytes are about to go, so the reservation is the file's
// own and nothing else is created. fallocate rather than posix_fallocate:
// the latter quietly emulates itself, while we want to know when the file
// system has no allocation call, and then write zeros behind the end and
// cut them off again, which proves the room as well (a delayed-allocation
// file system charges written blocks against its free space at write time).
#include "platform/files/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/io_result.h"
#include "platform/files/recorded_change.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

constexpr size_t kZeroBlock = size_t{1} << 20;

// Only a full disk or quota means "no room"; anything else (EIO included)
// is some other failure of the reservation.
int16_t reservation_error(int err) {
  if (err == ENOSPC || err == EDQUOT) return io::kDiskWriteError;
  const int16_t code = io::from_errno(err, false);
  return code == io::kDiskWriteError || code == io::kDiskReadError ? io::kGeneralFailure : code;
}

bool allocation_unsupported(int err) {
  return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

int allocate_behind(int fd, off_t end, off_t bytes) {
  if (const int err = fault::take(fault::Op::kReserve)) return err;
  int rc;
  do {
    rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, bytes);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return errno;
  recorded::reserved(fd, end, bytes);
  return 0;
}

// Zeros written behind `end` and cut off again: the errno of the first
// failure, 0 when all of them went in.
int write_and_cut(int fd, off_t end, off_t bytes) {
  const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<off_t>(bytes, kZeroBlock)), 0);
  int err = 0;
  for (off_t done = 0; done < bytes && err == 0;) {
    const auto want = static_cast<size_t>(std::min<off_t>(bytes - done, kZeroBlock));
    const ssize_t n = ::pwrite(fd, zeros.data(), want, end + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n == 0) err = ENOSPC;
    if (n > 0) recorded::wrote(fd, end + done, zeros.data(), static_cast<size_t>(n));
    if (n > 0) done += n;
  }
  while (::ftruncate(fd, end) != 0 && errno == EINTR) {
  }
  recorded::truncated(fd, end);
  return err;
}

}  // namespace

int16_t DosFile::ReserveRoom(int64_t bytes) {
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (mode_ == OpenMode::kRead) return fail(io::kAccessDenied);
  if (bytes <= 0) return io::kOk;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(io::from_errno(errno, true), errno, host_);
  int err = allocate_behind(fd_, st.st_size, static_cast<off_t>(bytes));
  if (allocation_unsupported(err)) err = write_and_cut(fd_, st.st_size, static_cast<off_t>(bytes));
  if (err != 0) return fail(reservation_error(err), err, host_);
  return io::kOk;
}

int16_t DosFile::GiveBackRoom() {
  if (fd_ < 0) return fail(io::kFileNotOpen);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(io::from_errno(errno, true), errno, host_);
  // Cutting at the size it has frees the blocks reserved past it.
  while (::ftruncate(fd_, st.st_size) != 0) {
    if (errno != EINTR) return fail(io::from_errno(errno, true), errno, host_);
  }
  recorded::truncated(fd_, st.st_size);
  return io::kOk;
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
  recorded::mode_changed(fd, mode);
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

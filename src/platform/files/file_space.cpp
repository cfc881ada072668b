// Reservation uses fallocate rather than posix_fallocate: the latter quietly
// emulates itself by writing zeros, while we want to know when the file
// system has no allocation call so that we write our own buffer instead.
//
// An allocation costs a fixed few milliseconds on a journalling file system
// (and as much again when the file is deleted), while writing costs per
// byte; small reservations are therefore written, large ones allocated in
// one call. Both prove the room: a delayed-allocation file system charges
// written blocks against its free space at write time.
#include "platform/files/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

constexpr uint64_t kAllocateFrom = 256u << 10;

int16_t write_error(int err) {
  return err == ENOSPC || err == EDQUOT ? io::kDiskWriteError : io::from_errno(err, true);
}

bool allocation_unsupported(int err) {
  return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// Writes `bytes` at fd's position, block_size bytes of fill at a time.
int16_t write_blocks(int fd, const uint8_t* fill, uint32_t block_size, uint64_t bytes) {
  uint64_t done = 0;
  while (done < bytes) {
    const uint64_t in_block = done % block_size;
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(block_size - in_block, bytes - done));
    const ssize_t n = ::write(fd, fill + in_block, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return write_error(errno);
    if (n == 0) return io::kDiskWriteError;
    done += static_cast<uint64_t>(n);
  }
  return io::kOk;
}

// Reserves `bytes` at fd's position and moves the position behind them.
int16_t reserve_bytes(int fd, const uint8_t* fill, uint32_t block_size, uint64_t bytes) {
  if (bytes < kAllocateFrom) return write_blocks(fd, fill, block_size, bytes);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return write_error(errno);
  int rc;
  do {
    rc = ::fallocate(fd, 0, at, static_cast<off_t>(bytes));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (allocation_unsupported(errno)) return write_blocks(fd, fill, block_size, bytes);
    return write_error(errno);
  }
  if (::lseek(fd, at + static_cast<off_t>(bytes), SEEK_SET) < 0) return write_error(errno);
  return io::kOk;
}

}  // namespace

int16_t ReserveBlocks(DosFile& file, const uint8_t* fill, uint32_t block_size, int32_t blocks) {
  signals::check();
  if (!file.is_open()) return io::kFileNotOpen;
  // The seam is asked block by block, as a loop of block writes would ask
  // it (both counts advance on every block, as for DosFile::BlockWrite);
  // the blocks before the first failing one are then reserved together.
  uint64_t bytes = 0;
  int16_t injected = io::kOk;
  for (int32_t x = 1; x <= blocks && injected == io::kOk; ++x) {
    injected = fault::take(fault::Op::Write);
    const uint32_t limit = fault::take_write_limit(block_size);
    if (injected != io::kOk) break;
    bytes += limit;
    if (limit < block_size) injected = io::kDiskWriteError;
  }
  const int16_t code = reserve_bytes(file.native_handle(), fill, block_size, bytes);
  return code != io::kOk ? code : injected;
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

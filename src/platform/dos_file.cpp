// DosFile on a POSIX descriptor. Every operation first lets a pending signal
// end the run, then asks the fault seam whether this call is to fail, and
// only then touches the disk. Reads and writes loop over partial transfers
// and EINTR, so a short count means end of file or a full disk, never a
// signal.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/fault.h"
#include "platform/io_result.h"
#include "platform/signals.h"

namespace zelmor {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// A file being started is "busy" for writers only for the moment the other
// run needs to copy itself away and re-execute; a write-open waits that out.
constexpr auto kBusyWindow = std::chrono::seconds(2);
constexpr auto kBusyStep = std::chrono::milliseconds(10);

// The DOS read-only attribute: no write bit at all, whoever asks.
bool read_only(const struct stat& st) {
  return (st.st_mode & kAnyWrite) == 0;
}

// open(2), retried while a write-open meets a file being executed.
int open_waiting_while_busy(const std::string& host, int flags) {
  const auto deadline = std::chrono::steady_clock::now() + kBusyWindow;
  for (;;) {
    const int fd = open(host.c_str(), flags, 0666);
    if (fd >= 0 || errno != ETXTBSY || std::chrono::steady_clock::now() >= deadline) return fd;
    std::this_thread::sleep_for(kBusyStep);
    signals::check();
  }
}

// Opens a regular file. O_NONBLOCK keeps a FIFO that slipped in between the
// check and the open from blocking; it is cleared once the descriptor is
// known to be a regular file.
int open_regular(const std::string& host, OpenMode mode, int extra_flags, int16_t& code) {
  const bool creating = (extra_flags & O_CREAT) != 0;
  const bool writing = mode == OpenMode::ReadWrite;
  const int access = writing ? O_RDWR : O_RDONLY;
  const int fd =
      open_waiting_while_busy(host, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags);
  if (fd < 0) {
    code = io::from_errno(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && !creating && read_only(st))) {
    close(fd);
    code = io::kAccessDenied;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  code = io::kOk;
  return fd;
}

int16_t code_for_missing(const dospath::Resolved& r) {
  return r.kind == dospath::Kind::Missing ? io::kFileNotFound : io::kAccessDenied;
}

}  // namespace

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DosFile::Assign(std::string name) {
  drop();
  name_ = std::move(name);
}

void DosFile::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int16_t DosFile::Reset(OpenMode mode) {
  signals::check();
  drop();
  mode_ = mode;
  if (const int16_t code = fault::take(fault::Op::Open)) return code;
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return r.code;
  if (r.kind != dospath::Kind::File) return code_for_missing(r);
  int16_t code = io::kOk;
  fd_ = open_regular(r.host, mode, 0, code);
  return code;
}

int16_t DosFile::Rewrite() {
  signals::check();
  drop();
  mode_ = OpenMode::ReadWrite;
  if (const int16_t code = fault::take(fault::Op::Create)) return code;
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return r.code;
  int16_t code = io::kOk;
  if (r.kind == dospath::Kind::File) {
    // Emptied only once the descriptor is known to be a writable regular file.
    fd_ = open_regular(r.host, OpenMode::ReadWrite, 0, code);
    if (fd_ >= 0 && ftruncate(fd_, 0) != 0) {
      code = io::from_errno(errno, true);
      drop();
    }
    return code;
  }
  if (r.kind != dospath::Kind::Missing) return io::kAccessDenied;
  // O_EXCL: a name that appeared since the lookup is not silently taken over.
  fd_ = open_regular(r.host, OpenMode::ReadWrite, O_CREAT | O_EXCL, code);
  return code;
}

int16_t DosFile::BlockRead(uint8_t* buffer, uint32_t count, uint32_t& num_read) {
  num_read = 0;
  signals::check();
  if (fd_ < 0) return io::kFileNotOpen;
  if (const int16_t code = fault::take(fault::Op::Read)) return code;
  while (num_read < count) {
    const ssize_t n = ::read(fd_, buffer + num_read, count - num_read);
    if (n < 0) {
      if (errno == EINTR) {
        signals::check();
        continue;
      }
      return io::from_errno(errno, false);
    }
    if (n == 0) break;
    num_read += static_cast<uint32_t>(n);
  }
  return io::kOk;
}

int16_t DosFile::BlockRead(uint8_t* buffer, uint32_t count) {
  uint32_t num_read = 0;
  const int16_t code = BlockRead(buffer, count, num_read);
  if (code != io::kOk) return code;
  return num_read < count ? io::kDiskReadError : io::kOk;
}

int16_t DosFile::BlockWrite(const uint8_t* buffer, uint32_t count, uint32_t* written) {
  uint32_t done = 0;
  if (written) *written = 0;
  signals::check();
  if (fd_ < 0) return io::kFileNotOpen;
  if (mode_ == OpenMode::Read) return io::kAccessDenied;
  const int16_t injected = fault::take(fault::Op::Write);
  const uint32_t limit = fault::take_write_limit(count);
  if (injected) return injected;
  int16_t code = io::kOk;
  while (done < limit) {
    const ssize_t n = ::write(fd_, buffer + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n == 0 ? io::kDiskWriteError : io::from_errno(errno, true);
      break;
    }
    done += static_cast<uint32_t>(n);
  }
  if (written) *written = done;
  if (code == io::kOk && done < count) code = io::kDiskWriteError;
  return code;
}

int16_t DosFile::Seek(int64_t position) {
  signals::check();
  if (fd_ < 0) return io::kFileNotOpen;
  if (const int16_t code = fault::take(fault::Op::Seek)) return code;
  if (position < 0) return io::kSeekError;
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return io::from_errno(errno);
  return io::kOk;
}

int16_t DosFile::FileSize(int64_t& size) {
  size = 0;
  signals::check();
  if (fd_ < 0) return io::kFileNotOpen;
  if (const int16_t code = fault::take(fault::Op::Size)) return code;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return io::from_errno(errno);
  size = static_cast<int64_t>(st.st_size);
  return io::kOk;
}

int16_t DosFile::Close() {
  signals::check();
  if (fd_ < 0) return io::kFileNotOpen;
  if (const int16_t code = fault::take(fault::Op::Close)) return code;
  const int fd = fd_;
  fd_ = -1;  // the descriptor is gone after close(2) whatever it reports
  if (::close(fd) != 0 && errno != EINTR) return io::from_errno(errno, true);
  return io::kOk;
}

int16_t DosFile::Erase() {
  signals::check();
  if (const int16_t code = fault::take(fault::Op::Erase)) return code;
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return r.code;
  if (r.kind != dospath::Kind::File) return code_for_missing(r);
  struct stat st {};
  if (stat(r.host.c_str(), &st) == 0 && read_only(st)) return io::kAccessDenied;
  if (unlink(r.host.c_str()) != 0) return io::from_errno(errno);
  return io::kOk;
}

int16_t DosFile::GetFTime(int32_t& packed) {
  packed = 0;
  signals::check();
  if (fd_ < 0) return io::kInvalidHandle;
  if (const int16_t code = fault::take(fault::Op::GetTime)) return code;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return io::from_errno(errno);
  packed = dos_time_from_unix(st.st_mtime);
  return io::kOk;
}

int16_t DosFile::SetFTime(int32_t packed) {
  signals::check();
  if (fd_ < 0) return io::kInvalidHandle;
  if (mode_ == OpenMode::Read) return io::kAccessDenied;  // the owner could, through any descriptor
  if (const int16_t code = fault::take(fault::Op::SetTime)) return code;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {unix_from_dos_time(packed), 0}};
  if (futimens(fd_, times) != 0) return io::from_errno(errno, true);
  return io::kOk;
}

std::string DosFile::host_path() const {
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return "";
  return r.host;
}

}  // namespace zelmor

// DosFile on a POSIX descriptor. Every operation first lets a pending signal
// end the run, then asks the fault seam whether this call is to fail, and
// only then touches the disk. Reads and writes loop over partial transfers
// and EINTR, so a short count means end of file or a full disk, never a
// signal. Every failure is recorded with the host file and the errno (or the
// errno closest to a code that no system call gave), read by last_failure.
#include "platform/files/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files/dos_path.h"
#include "platform/files/dos_time.h"
#include "platform/files/held_file.h"
#include "platform/files/io_result.h"
#include "platform/files/recorded_change.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// A file being started is "busy" for writers only for the moment the other
// run needs to copy itself away and re-execute; a write-open waits that out
// (DosFile::set_busy_window).
constexpr auto kBusyStep = std::chrono::milliseconds(10);

// The DOS read-only attribute: no write bit at all, whoever asks.
bool read_only(const struct stat& st) {
  return (st.st_mode & kAnyWrite) == 0;
}

// The reason a non-regular file is refused.
int error_for_kind(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// open(2), retried while a write-open meets a file being executed. Each
// step of the wait asks the fault seam first, so a test can act at it (end
// the program) or end the wait, without racing a clock.
int open_waiting_while_busy(const std::string& host, int flags, std::chrono::milliseconds window) {
  const auto deadline = std::chrono::steady_clock::now() + window;
  for (;;) {
    const int fd = open(host.c_str(), flags, 0666);
    if (fd >= 0 || errno != ETXTBSY) return fd;
    const bool given_up =
        fault::take(fault::Op::kBusyWait) != 0 || std::chrono::steady_clock::now() >= deadline;
    errno = ETXTBSY;
    if (given_up) return -1;
    std::this_thread::sleep_for(kBusyStep);
    signals::check();
  }
}

struct Opened {
  int fd = -1;
  int16_t code = io::kOk;
  int error = 0;  // errno of the failure when fd < 0
};

// Opens a regular file. O_NONBLOCK keeps a FIFO that slipped in between the
// check and the open from blocking; it is cleared once the descriptor is
// known to be a regular file.
Opened open_regular(const std::string& host, OpenMode mode, int extra_flags,
                    std::chrono::milliseconds busy_window) {
  const bool creating = (extra_flags & O_CREAT) != 0;
  const bool writing = mode == OpenMode::kReadWrite;
  const int access = writing ? O_RDWR : O_RDONLY;
  const int fd = open_waiting_while_busy(
      host, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags, busy_window);
  if (fd < 0) return {-1, io::from_errno(errno), errno};
  struct stat st {};
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = error_for_kind(st.st_mode);
  } else if (writing && !creating && read_only(st)) {
    error = EACCES;
  }
  if (error != 0) {
    close(fd);
    return {-1, io::kAccessDenied, error};
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, io::kOk, 0};
}

int16_t code_for_unusable(const dospath::Resolved& r) {
  return r.kind == dospath::Kind::kMissing ? io::kFileNotFound : io::kAccessDenied;
}

// Why a name that resolved to no regular file cannot be opened.
int error_for_unusable(const dospath::Resolved& r) {
  if (r.kind == dospath::Kind::kMissing) return ENOENT;
  struct stat st {};
  if (stat(r.host.c_str(), &st) != 0) return errno;  // a dangling link
  return error_for_kind(st.st_mode);
}

}  // namespace

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DosFile::Assign(std::string name) {
  drop();
  name_ = std::move(name);
  host_.clear();
}

void DosFile::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

const std::string& DosFile::where() const {
  return host_.empty() ? name_ : host_;
}

int16_t DosFile::fail(int16_t code, int error, const std::string& path) {
  failure_ = {path, error};
  return code;
}

int16_t DosFile::fail(int16_t code) {
  return fail(code, io::to_errno(code), where());
}

int16_t DosFile::fail_unusable(const dospath::Resolved& r) {
  if (r.code != io::kOk) return fail(r.code, io::to_errno(r.code), name_);
  return fail(code_for_unusable(r), error_for_unusable(r), r.host);
}

int16_t DosFile::open_host(const std::string& host, OpenMode mode, int extra_flags) {
  const Opened opened = open_regular(host, mode, extra_flags, busy_window_);
  if (opened.fd < 0) return fail(opened.code, opened.error, host);
  fd_ = opened.fd;
  mode_ = mode;
  host_ = host;
  return io::kOk;
}

int16_t DosFile::Reset(OpenMode mode) {
  signals::check();
  drop();
  mode_ = mode;
  if (const int16_t code = fault::take(fault::Op::kOpen)) return fail(code);
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk || r.kind != dospath::Kind::kFile) return fail_unusable(r);
  return open_host(r.host, mode, 0);
}

int16_t DosFile::OpenHeld(const HeldFile& held, OpenMode mode) {
  signals::check();
  drop();
  mode_ = mode;
  host_ = held.path();
  if (const int16_t code = fault::take(fault::Op::kOpen)) return fail(code);
  if (!held.is_open()) return fail(io::kFileNotOpen);
  const Opened opened = open_regular(held.reopen_path(), mode, 0, busy_window_);
  if (opened.fd < 0) return fail(opened.code, opened.error, held.path());
  struct stat st {};
  const bool same = fstat(opened.fd, &st) == 0 &&
                    static_cast<uint64_t>(st.st_dev) == held.identity().device &&
                    static_cast<uint64_t>(st.st_ino) == held.identity().inode;
  if (!same) {
    ::close(opened.fd);
    return fail(io::kAccessDenied, ESTALE, held.path());
  }
  fd_ = opened.fd;
  return io::kOk;
}

int16_t DosFile::Rewrite() {
  signals::check();
  drop();
  mode_ = OpenMode::kReadWrite;
  if (const int16_t code = fault::take(fault::Op::kCreate)) return fail(code);
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return fail_unusable(r);
  if (r.kind == dospath::Kind::kFile) {
    // Emptied only once the descriptor is known to be a writable regular file.
    const int16_t code = open_host(r.host, OpenMode::kReadWrite, 0);
    if (code != io::kOk) return code;
    if (ftruncate(fd_, 0) != 0) {
      const int error = errno;
      drop();
      return fail(io::from_errno(error, true), error, r.host);
    }
    recorded::truncated(fd_, 0);
    return io::kOk;
  }
  if (r.kind != dospath::Kind::kMissing) return fail_unusable(r);
  // O_EXCL: a name that appeared since the lookup is not silently taken over.
  const int16_t code = open_host(r.host, OpenMode::kReadWrite, O_CREAT | O_EXCL);
  if (code == io::kOk) recorded::created(fd_, r.host);
  return code;
}

int16_t DosFile::CreateNew() {
  signals::check();
  drop();
  mode_ = OpenMode::kReadWrite;
  if (const int16_t code = fault::take(fault::Op::kCreate)) return fail(code);
  const int fd =
      ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    return fail(error == EEXIST ? io::kFileExists : io::from_errno(error, true), error, name_);
  }
  fd_ = fd;
  host_ = name_;
  recorded::created(fd_, name_);
  return io::kOk;
}

int16_t DosFile::BlockRead(uint8_t* buffer, uint32_t count, uint32_t& num_read) {
  num_read = 0;
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (const int16_t code = fault::take(fault::Op::kRead)) return fail(code);
  while (num_read < count) {
    const ssize_t n = ::read(fd_, buffer + num_read, count - num_read);
    if (n < 0) {
      if (errno == EINTR) {
        signals::check();
        continue;
      }
      return fail(io::from_errno(errno, false), errno, host_);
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
  return num_read < count ? fail(io::kDiskReadError) : io::kOk;
}

int16_t DosFile::BlockWrite(const uint8_t* buffer, uint32_t count, uint32_t* written) {
  uint32_t done = 0;
  if (written) *written = 0;
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (mode_ == OpenMode::kRead) return fail(io::kAccessDenied);
  const int16_t injected = fault::take(fault::Op::kWrite);
  const uint32_t limit = fault::take_write_limit(count);
  if (injected) return fail(injected);
  int16_t code = io::kOk;
  const int64_t at = recorded::position(fd_);
  while (done < limit) {
    const ssize_t n = ::write(fd_, buffer + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      code = fail(io::from_errno(errno, true), errno, host_);
      break;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (written) *written = done;
  recorded::wrote(fd_, at, buffer, done);
  if (code == io::kOk && done < count) code = fail(io::kDiskWriteError);
  return code;
}

int16_t DosFile::Seek(int64_t position) {
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (const int16_t code = fault::take(fault::Op::kSeek)) return fail(code);
  if (position < 0) return fail(io::kSeekError);
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    return fail(io::from_errno(errno), errno, host_);
  }
  return io::kOk;
}

int16_t DosFile::FileSize(int64_t& size) {
  size = 0;
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (const int16_t code = fault::take(fault::Op::kSize)) return fail(code);
  struct stat st {};
  if (fstat(fd_, &st) != 0) return fail(io::from_errno(errno), errno, host_);
  size = static_cast<int64_t>(st.st_size);
  return io::kOk;
}

int16_t DosFile::Close() {
  signals::check();
  if (fd_ < 0) return fail(io::kFileNotOpen);
  if (const int16_t code = fault::take(fault::Op::kClose)) return fail(code);
  const int fd = fd_;
  fd_ = -1;  // the descriptor is gone after close(2) whatever it reports
  if (::close(fd) != 0 && errno != EINTR) return fail(io::from_errno(errno, true), errno, host_);
  return io::kOk;
}

void DosFile::CloseUnwritten() {
  static_cast<void>(Close());
}

void DosFile::CloseGivenUp() {
  static_cast<void>(Close());
}

int16_t DosFile::Erase() {
  signals::check();
  if (const int16_t code = fault::take(fault::Op::kErase)) return fail(code);
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk || r.kind != dospath::Kind::kFile) return fail_unusable(r);
  struct stat st {};
  if (stat(r.host.c_str(), &st) == 0 && read_only(st)) {
    return fail(io::kAccessDenied, EACCES, r.host);
  }
  if (unlink(r.host.c_str()) != 0) return fail(io::from_errno(errno), errno, r.host);
  recorded::unlinked(r.host);
  return io::kOk;
}

int16_t DosFile::GetFTime(int32_t& packed) {
  packed = 0;
  signals::check();
  if (fd_ < 0) return fail(io::kInvalidHandle);
  if (const int16_t code = fault::take(fault::Op::kGetTime)) return fail(code);
  struct stat st {};
  if (fstat(fd_, &st) != 0) return fail(io::from_errno(errno), errno, host_);
  packed = dos_time_from_unix(st.st_mtime);
  return io::kOk;
}

int16_t DosFile::SetFTime(int32_t packed) {
  signals::check();
  if (fd_ < 0) return fail(io::kInvalidHandle);
  // The owner could set the time through any descriptor; a reader must not.
  if (mode_ == OpenMode::kRead) return fail(io::kAccessDenied);
  if (const int16_t code = fault::take(fault::Op::kSetTime)) return fail(code);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {unix_from_dos_time(packed), 0}};
  if (futimens(fd_, times) != 0) return fail(io::from_errno(errno, true), errno, host_);
  return io::kOk;
}

std::string DosFile::host_path() const {
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk) return "";
  return r.host;
}

}  // namespace zelmor

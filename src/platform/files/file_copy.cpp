// DosFile::CopyTo. Bytes move inside the kernel where that is fastest:
// copy_file_range first, then sendfile where the file systems refuse it
// (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP and the like), then a read/write loop
// through a buffer of at most 1 MiB. The kernel copies through its internal
// pipe a page at a time, which pays only when both positions are on page
// boundaries: from or to any other position (an entry inside the container,
// the container's end) the loop is faster, and is taken from the start. A
// kernel call that fails in any other way, or that stops short of what the
// file's size promised, hands the rest to the loop, whose plain reads and
// writes tell which side failed and where the source really ends.
//
// The copy goes in stretches, each planned unit by unit against the fault
// seam first; a pending signal is let through between stretches.
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/files/dos_file.h"
#include "platform/files/io_result.h"
#include "platform/files/recorded_change.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

constexpr int64_t kStretch = int64_t{16} << 20;
constexpr size_t kLoopBuffer = size_t{1} << 20;
constexpr off_t kPage = 4096;

enum class Method { kCopyFileRange, kSendFile, kLoop };

// A stretch as the fault seam lets it run: how many bytes, then what stops
// the copy behind them (code 0 when nothing does).
struct Plan {
  int64_t bytes = 0;
  int16_t code = io::kOk;
  bool target_failed = false;
};

Plan plan_stretch(int64_t remaining, uint32_t unit) {
  Plan plan;
  while (plan.bytes < kStretch && plan.bytes < remaining) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(unit, remaining - plan.bytes));
    if (const int16_t code = fault::take(fault::Op::kRead)) return {plan.bytes, code, false};
    const int16_t injected = fault::take(fault::Op::kWrite);
    const uint32_t limit = fault::take_write_limit(want);
    if (injected) return {plan.bytes, injected, true};
    plan.bytes += limit;
    if (limit < want) return {plan.bytes, io::kDiskWriteError, true};
  }
  return plan;
}

// Where the copy starts: in the kernel when both positions are on page
// boundaries (or cannot be told), else in the loop.
Method first_method(int from, int to) {
  const off_t at_from = ::lseek(from, 0, SEEK_CUR);
  const off_t at_to = ::lseek(to, 0, SEEK_CUR);
  if (at_from < 0 || at_to < 0) return Method::kCopyFileRange;
  return at_from % kPage == 0 && at_to % kPage == 0 ? Method::kCopyFileRange : Method::kLoop;
}

bool kernel_refuses(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF ||
         err == EPERM || err == ETXTBSY || err == EOVERFLOW;
}

// One kernel call of at most `count` bytes: the bytes moved, or -1 with errno.
ssize_t kernel_copy(Method method, int from, int to, int64_t count) {
  if (const int err = fault::take(fault::Op::kKernelCopy)) {
    errno = err;
    return -1;
  }
  const auto asked =
      static_cast<size_t>(fault::take_kernel_copy_limit(static_cast<uint64_t>(count)));
  const int64_t from_at = recorded::position(from);
  const int64_t to_at = recorded::position(to);
  const ssize_t n = method == Method::kCopyFileRange
                        ? ::copy_file_range(from, nullptr, to, nullptr, asked, 0)
                        : ::sendfile(to, from, nullptr, asked);
  if (n > 0) recorded::copied(from, from_at, to, to_at, n);
  return n;
}

// What a stretch of the plain loop did: the bytes moved, then the errno of
// a failed read or write (0 when none).
struct LoopResult {
  int64_t bytes = 0;
  int error = 0;
  bool target_failed = false;
  bool short_write = false;
};

// The loop's buffer, at least `size` bytes: kept for the run and grown only
// to the largest copy so far (at most kLoopBuffer), never cleared, so a small
// text costs no megabyte of page faults and a run of many texts pays for its
// pages once.
uint8_t* loop_buffer(size_t size) {
  static std::unique_ptr<uint8_t[]> kept;
  static size_t kept_size = 0;
  if (kept_size < size) {
    kept = std::make_unique_for_overwrite<uint8_t[]>(size);
    kept_size = size;
  }
  return kept.get();
}

// Copies up to `count` bytes in blocks of `block` bytes.
LoopResult loop_copy(int from, int to, int64_t count, size_t block) {
  uint8_t* const buffer = loop_buffer(block);
  LoopResult result;
  while (result.bytes < count) {
    const auto want = static_cast<size_t>(std::min<int64_t>(block, count - result.bytes));
    const ssize_t got = ::read(from, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {result.bytes, errno, false, false};
    if (got == 0) return result;  // the end of the source
    ssize_t put = 0;
    while (put < got) {
      const int64_t at = recorded::position(to);
      const ssize_t n = ::write(to, buffer + put, static_cast<size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {result.bytes + put, errno, true, false};
      if (n == 0) return {result.bytes + put, 0, true, true};
      recorded::wrote(to, at, buffer + put, static_cast<size_t>(n));
      put += n;
    }
    result.bytes += got;
  }
  return result;
}

}  // namespace

DosFile::Copied DosFile::CopyTo(DosFile& target, int64_t count, uint32_t unit) {
  Copied copied;
  if (fd_ < 0) return {fail(io::kFileNotOpen), false, 0};
  if (target.fd_ < 0) return {target.fail(io::kFileNotOpen), true, 0};
  if (target.mode_ == OpenMode::kRead) return {target.fail(io::kAccessDenied), true, 0};
  Method method = count > 0 ? first_method(fd_, target.fd_) : Method::kLoop;
  const auto block = static_cast<size_t>(std::min<int64_t>(kLoopBuffer, count));
  while (copied.bytes < count) {
    signals::check();
    const Plan plan = plan_stretch(count - copied.bytes, std::max<uint32_t>(unit, 1));
    int64_t moved = 0;
    while (moved < plan.bytes && method != Method::kLoop) {
      const ssize_t n = kernel_copy(method, fd_, target.fd_, plan.bytes - moved);
      if (n > 0) {
        moved += n;
      } else if (n < 0 && errno == EINTR) {
        signals::check();
      } else if (n < 0 && method == Method::kCopyFileRange && kernel_refuses(errno)) {
        method = Method::kSendFile;
      } else {
        method = Method::kLoop;  // any other failure, or an end the loop is to confirm
      }
    }
    if (moved < plan.bytes) {
      const LoopResult loop = loop_copy(fd_, target.fd_, plan.bytes - moved, block);
      moved += loop.bytes;
      copied.bytes += moved;
      if (loop.short_write) return {target.fail(io::kDiskWriteError), true, copied.bytes};
      if (loop.error != 0) {
        DosFile& side = loop.target_failed ? target : *this;
        return {side.fail(io::from_errno(loop.error, loop.target_failed), loop.error, side.host_),
                loop.target_failed, copied.bytes};
      }
      if (moved < plan.bytes) return copied;  // the source ended early
    } else {
      copied.bytes += moved;
    }
    if (plan.code != io::kOk) {
      DosFile& side = plan.target_failed ? target : *this;
      return {side.fail(plan.code), plan.target_failed, copied.bytes};
    }
  }
  return copied;
}

}  // namespace zelmor

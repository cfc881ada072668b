// The copy stays inside the kernel (copy_file_range, which may share the
// blocks where the file system can) where both places lie on a block
// boundary, and goes through a buffer (pread/pwrite) where they do not, or
// where the kernel refuses: no file system shares blocks between places off
// their boundaries, and there the kernel's own copy takes half as long again
// as a buffer's (a library's texts follow its image, whose size is no
// multiple of a block). Ownership is set before the mode, since changing
// the owner clears the set-id bits.
#include "platform/files/rebuilt_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files/disk_sync.h"
#include "platform/files/host_file.h"
#include "platform/files/recorded_change.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

constexpr size_t kLoopBlock = 1 << 20;
// The block boundary places must lie on for a file system to share blocks.
constexpr int64_t kShareableBoundary = 4096;
constexpr int kNameTries = 100;

int before(fault::Op op) {
  signals::check();
  return fault::take(op);
}

// "a.exe" gives ".", "/a.exe" gives "/" and "/x/a.exe" gives "/x". The root needs its own case,
// since cutting at position 0 would leave an empty path.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool copy_range_refused(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF;
}

// Each block is one step of the copy for the fault seam.
int loop_copy(int from, int to, int64_t at_from, int64_t at_to, int64_t count) {
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kLoopBlock);
  while (count > 0) {
    if (const int err = before(fault::Op::kKernelCopy)) return err;
    const auto want = static_cast<size_t>(std::min<int64_t>(kLoopBlock, count));
    const ssize_t got = ::pread(from, buffer.get(), want, at_from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the target ended before its record said
    ssize_t put = 0;
    while (put < got) {
      const ssize_t n =
          ::pwrite(to, buffer.get() + put, static_cast<size_t>(got - put), at_to + put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : ENOSPC;
      recorded::wrote(to, at_to + put, buffer.get() + put, static_cast<size_t>(n));
      put += n;
    }
    at_from += got;
    at_to += got;
    count -= got;
  }
  return 0;
}

}  // namespace

RebuiltFile::~RebuiltFile() {
  discard();
}

// Records which path the failure concerns and hands the code back unchanged, so callers can fail
// and return in one statement.
int RebuiltFile::fail(int err, const std::string& path) {
  failed_ = path;
  return err;
}

void RebuiltFile::discard() noexcept {
  if (from_ >= 0) ::close(from_);
  if (to_ >= 0) ::close(to_);
  from_ = to_ = -1;
  if (!temp_.empty() && !replaced_ && ::unlink(temp_.c_str()) == 0) recorded::unlinked(temp_);
  temp_.clear();
}

int RebuiltFile::begin(const std::string& target, const std::string& temp_prefix,
                       const std::string& source) {
  target_ = target;
  const std::string directory = directory_of(target);
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return fail(errno, directory);
  }
  if (const int err = before(fault::Op::kHostOpen)) return fail(err, target);
  from_ = ::open((source.empty() ? target : source).c_str(),
                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (from_ < 0) return fail(errno, target);
  if (fstat(from_, &st) != 0) return fail(errno, target);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL, target);
  mode_ = st.st_mode & 07777;
  uid_ = st.st_uid;
  gid_ = st.st_gid;
  // An owner other than this user can be kept only by whoever may give files
  // away; asked before anything is written.
  if (uid_ != geteuid() && geteuid() != 0) {
    owner_refused_ = true;
    return fail(EPERM, target);
  }
  std::string temp_path;
  for (int tries = 0; tries < kNameTries && to_ < 0; ++tries) {
    temp_path = temp_prefix + host::unique_suffix();
    if (const int err = before(fault::Op::kHostCreate)) return fail(err, temp_path);
    to_ = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (to_ < 0 && errno != EEXIST) return fail(errno, temp_path);
  }
  if (to_ < 0) return fail(EEXIST, temp_path);
  temp_ = temp_path;
  recorded::created(to_, temp_);
  return 0;
}

// The page cache keeps a file's pages in large groups only where a write
// starts on such a group's boundary: a kernel copy into the new file that
// starts elsewhere fills it page by page, about half again as slow (500 MB
// in 20 MB copies starting 4 KiB into the new file: 195 ms, starting at
// 64 KiB: 132 ms). A copy's head therefore runs to the next boundary, the
// rest from there.
namespace {

constexpr int64_t kPageGroupBytes = 64 << 10;

int64_t next_piece(int64_t to, int64_t count) {
  const int64_t head = (kPageGroupBytes - to % kPageGroupBytes) % kPageGroupBytes;
  return head > 0 && head < count ? head : count;
}

}  // namespace

int RebuiltFile::copy_between(int source, const std::string& source_path, int64_t from, int64_t to,
                              int64_t count) {
  if (from % kShareableBoundary != 0 || to % kShareableBoundary != 0) {
    const int err = loop_copy(source, to_, from, to, count);
    return err ? fail(err, temp_) : 0;
  }
  while (count > 0) {
    if (const int err = before(fault::Op::kKernelCopy)) return fail(err, temp_);
    loff_t in = from, out = to;
    const auto piece = static_cast<size_t>(next_piece(to, count));
    const ssize_t n = ::copy_file_range(source, &in, to_, &out, piece, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && copy_range_refused(errno)) {
      const int err = loop_copy(source, to_, from, to, count);
      return err ? fail(err, temp_) : 0;
    }
    if (n < 0) return fail(errno, temp_);
    if (n == 0) return fail(EIO, source_path);  // the source ended before its record said
    recorded::copied(source, from, to_, to, n);
    from += n;
    to += n;
    count -= n;
  }
  return 0;
}

int RebuiltFile::copy(int64_t from, int64_t to, int64_t count) {
  return copy_between(from_, target_, from, to, count);
}

int RebuiltFile::copy_from(const std::string& source, int64_t from, int64_t to, int64_t count) {
  if (const int err = before(fault::Op::kHostOpen)) return fail(err, source);
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(errno, source);
  const int err = copy_between(fd, source, from, to, count);
  ::close(fd);
  return err;
}

int RebuiltFile::write_at(int64_t position, const uint8_t* data, size_t count) {
  if (const int err = before(fault::Op::kHostWrite)) return fail(err, temp_);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(to_, data + done, count - done, position + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : ENOSPC, temp_);
    done += static_cast<size_t>(n);
  }
  recorded::wrote(to_, position, data, count);
  return 0;
}

int RebuiltFile::finish(bool synced) {
  if ((uid_ != geteuid() || gid_ != getegid()) && fchown(to_, uid_, gid_) != 0) {
    // A group this user is not in cannot be given; the owner was asked for
    // before anything was written.
    owner_refused_ = true;
    return fail(errno, target_);
  }
  if (fchmod(to_, mode_) != 0) return fail(errno, temp_);
  recorded::mode_changed(to_, mode_);
  if (!synced) return 0;
  if (const int err = disk_sync::whole_file(to_)) return fail(err, temp_);
  return 0;
}

int RebuiltFile::replace_target(bool synced) {
  if (const int err = before(fault::Op::kRename)) return fail(err, target_);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno, target_);
  recorded::renamed(temp_, target_);
  replaced_ = true;
  discard();
  if (!synced) return 0;
  const std::string directory = directory_of(target_);
  if (const int err = disk_sync::directory(directory)) return fail(err, directory);
  return 0;
}

// The name itself is held (O_PATH, no link followed, no read permission
// needed) while it is judged, and looked at again just before the removal.
int remove_left_rebuild(const std::string& temp_path) {
  const int fd = ::open(temp_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  struct stat held {
  }, named{};
  int err = ::fstat(fd, &held) == 0 ? 0 : errno;
  if (err == 0 && (!S_ISREG(held.st_mode) || held.st_nlink != 1 || held.st_uid != ::geteuid())) {
    err = EPERM;
  }
  if (err == 0 && (::lstat(temp_path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
                   named.st_ino != held.st_ino)) {
    err = EAGAIN;  // it moved on meanwhile: not this run's to judge now
  }
  if (err == 0) err = ::unlink(temp_path.c_str()) == 0 ? 0 : errno;
  if (err == 0) recorded::unlinked(temp_path);
  ::close(fd);
  return err;
}

}  // namespace zelmor

// HostFile and the path primitives on POSIX calls. O_NONBLOCK on every open
// keeps a FIFO slipped in under a name from blocking; the descriptor is
// checked to be a regular file before anything is read or written.
#include "platform/files/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/disk_sync.h"
#include "platform/files/recorded_change.h"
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
  // O_CLOEXEC keeps the descriptor out of any program started later, and O_NOCTTY keeps a terminal
  // at this path from becoming the controlling one. `mode` counts only together with O_CREAT, so
  // the callers that open existing files pass 0.
  fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, static_cast<mode_t>(mode));
  if (fd < 0) return errno;
  struct stat st {};
  // `st` starts zeroed, so when fstat itself fails the directory test below is false and the
  // result is EINVAL. A directory opened read-only gets this far and is reported as EISDIR.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    // The caller's variable must not keep a closed number: for a HostFile it is `fd_`, which the
    // destructor would close a second time.
    fd = -1;
    return err;
  }
  // Only the open needed O_NONBLOCK; the other status flags are read back and kept.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return 0;
}

// unique_suffix_char tests against this same set, so a change here also changes which names count
// as carrying a random part.
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Shared by create_unique and rename_unique, which give up with EEXIST after this many taken
// names.
constexpr int kUniqueTries = 100;

std::string make_suffix() {
  uint8_t noise[kUniqueSuffixLength] = {};
  if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    // Without the kernel's randomness the names are merely less unpredictable;
    // O_EXCL and the retries still keep them unique.
    static uint64_t counter = 0;
    uint64_t mix = static_cast<uint64_t>(getpid()) * 0x9e3779b97f4a7c15ull + ++counter;
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(mix >>= 8);
  }
  std::string suffix;
  for (const uint8_t byte : noise) suffix += kSuffixChars[byte % (sizeof kSuffixChars - 1)];
  return suffix;
}

// The file type goes into the two flags and the mask drops it from `mode`: an st_mode of 0100644
// becomes mode 0644 with `regular` set. `symlink` can be true only for the lstat result in
// read_own_file, since fstat there describes an opened file.
FileFacts facts_of(const struct stat& st) {
  FileFacts facts;
  facts.device = static_cast<uint64_t>(st.st_dev);
  facts.inode = static_cast<uint64_t>(st.st_ino);
  facts.links = static_cast<uint64_t>(st.st_nlink);
  facts.uid = static_cast<unsigned>(st.st_uid);
  facts.gid = static_cast<unsigned>(st.st_gid);
  facts.mode = static_cast<unsigned>(st.st_mode & 07777);
  facts.regular = S_ISREG(st.st_mode);
  facts.symlink = S_ISLNK(st.st_mode);
  facts.size = static_cast<int64_t>(st.st_size);
  return facts;
}

// Callers must pass a position that is not negative: read_own_file gives 0 and read_range refuses
// the rest. pread leaves the descriptor's own offset alone.
int read_loop(int fd, size_t limit, int64_t position, std::vector<uint8_t>& bytes) {
  bytes.resize(limit);
  size_t done = 0;
  int err = 0;
  while (done < limit) {
    // With limit 10 and position 100 in a file of 104 bytes, the first call yields 4 bytes, the
    // second asks at 104 and gets 0, and the result is 4 bytes with no error.
    const ssize_t n = ::pread(fd, bytes.data() + done, limit - done,
                              static_cast<off_t>(position + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A failed read gives back no bytes at all, so a partial result is never mistaken for a short
  // file.
  bytes.resize(err == 0 ? done : 0);
  return err;
}

// A negative position means "at the descriptor's offset", which moves on; any other uses pwrite,
// which leaves that offset as it was. After a failure the bytes already written stay in the file.
int write_loop(int fd, const uint8_t* data, size_t count, int64_t position) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = position < 0
                          ? ::write(fd, data + done, count - done)
                          : ::pwrite(fd, data + done, count - done,
                                     static_cast<off_t>(position + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A zero count with no error would otherwise repeat forever.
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
  if (const int err = before(fault::Op::kHostCreate)) return err;
  if (fd_ >= 0) return EBUSY;
  // O_EXCL also refuses a symbolic link of that name, dangling or not.
  if (const int err =
          open_regular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 0777, fd_)) {
    return err;
  }
  // Exactly `mode`: the umask is meant for a user's own files, not for a
  // file whose readers are the container's readers.
  if (fchmod(fd_, static_cast<mode_t>(mode & 0777)) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.c_str());
    return err;
  }
  recorded::created(fd_, path);
  return 0;
}

int HostFile::create_unique(const std::string& prefix, unsigned mode, std::string& path) {
  for (int tries = 0; tries < kUniqueTries; ++tries) {
    path = prefix + make_suffix();
    const int err = create_exclusive(path, mode);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int HostFile::open_existing(const std::string& path) {
  if (const int err = before(fault::Op::kHostOpen)) return err;
  if (fd_ >= 0) return EBUSY;
  return open_regular(path, O_RDWR, 0, fd_);
}

int HostFile::write_all(const uint8_t* data, size_t count) {
  if (const int err = before(fault::Op::kHostWrite)) return err;
  if (fd_ < 0) return EBADF;
  const int64_t at = recorded::position(fd_);
  const int err = write_loop(fd_, data, count, -1);
  if (err == 0) recorded::wrote(fd_, at, data, count);
  return err;
}

int HostFile::write_at(int64_t position, const uint8_t* data, size_t count) {
  if (const int err = before(fault::Op::kHostWrite)) return err;
  if (fd_ < 0) return EBADF;
  if (position < 0) return EINVAL;
  const int err = write_loop(fd_, data, count, position);
  if (err == 0) recorded::wrote(fd_, position, data, count);
  return err;
}

int HostFile::truncate(int64_t size) {
  if (fd_ < 0) {
    if (const int err = before(fault::Op::kTruncate)) return err;
    return EBADF;
  }
  return truncate_descriptor(fd_, size);
}

int HostFile::sync() {
  if (fd_ < 0) return EBADF;
  return disk_sync::whole_file(fd_);
}

int HostFile::sync_data() {
  if (fd_ < 0) return EBADF;
  return disk_sync::file_data(fd_);
}

int HostFile::close() {
  if (fd_ < 0) return EBADF;
  // The member is cleared before the close because Linux releases the descriptor even when close
  // reports EINTR; trying again could close a number that has been reused. EINTR therefore counts
  // as success.
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int read_small_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (const int err = before(fault::Op::kHostRead)) return err;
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

int read_own_file(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                  FileFacts& facts) {
  bytes.clear();
  facts = {};
  if (const int err = before(fault::Op::kHostRead)) return err;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno;
  facts = facts_of(st);
  if (!facts.regular) return 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  facts = facts_of(st);  // of the file actually read, should the name have moved on
  const int err = facts.regular ? read_loop(fd, limit, 0, bytes) : 0;
  ::close(fd);
  return err;
}

int read_range(const std::string& path, int64_t position, size_t count, std::vector<uint8_t>& bytes,
               FileFacts& facts) {
  bytes.clear();
  facts = {};
  if (const int err = before(fault::Op::kHostRead)) return err;
  if (position < 0) return EINVAL;
  int fd = -1;
  if (const int err = open_regular(path, O_RDONLY, 0, fd)) return err;
  struct stat st {};
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0) {
    facts = facts_of(st);
    err = read_loop(fd, count, position, bytes);
  }
  ::close(fd);
  return err;
}

int names_beginning(const std::string& directory, const std::string& prefix,
                    std::vector<std::string>& names) {
  names.clear();
  signals::check();
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return errno;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // be zero beforehand and be saved before closedir.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    // An empty prefix matches every entry, "." and ".." included. Names come in directory order,
    // unsorted.
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
      names.emplace_back(entry->d_name);
    }
  }
  const int err = errno;
  closedir(dir);
  return err;
}

int rename_unique(const std::string& from, const std::string& prefix, std::string& to) {
  for (int tries = 0; tries < kUniqueTries; ++tries) {
    to = prefix + make_suffix();
    const int err = rename_file(from, to);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int truncate_descriptor(int fd, int64_t size) {
  if (const int err = before(fault::Op::kTruncate)) return err;
  if (fd < 0) return EBADF;
  if (size < 0) return EINVAL;
  while (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  recorded::truncated(fd, size);
  return 0;
}

unsigned running_user() {
  return static_cast<unsigned>(geteuid());
}

bool unique_suffix_char(char c) {
  // strchr also finds the terminating NUL, so '\0' has to be ruled out first.
  return c != '\0' && std::strchr(kSuffixChars, c) != nullptr;
}

std::string unique_suffix() {
  return make_suffix();
}

bool is_unique_suffix(std::string_view text) {
  return text.size() == kUniqueSuffixLength &&
         std::all_of(text.begin(), text.end(), unique_suffix_char);
}

int sync_file(const std::string& path) {
  int fd = -1;
  if (const int err = open_regular(path, O_RDONLY, 0, fd)) return err;
  const int err = disk_sync::whole_file(fd);
  ::close(fd);
  return err;
}

int sync_directory(const std::string& directory) {
  return disk_sync::directory(directory);
}

int rename_file(const std::string& from, const std::string& to) {
  if (const int err = before(fault::Op::kRename)) return err;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second link refuses an existing name
    // just as well, and dropping the first name completes the move.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
  }
  recorded::renamed(from, to);
  return 0;
}

int remove_file(const std::string& path) {
  if (const int err = before(fault::Op::kUnlink)) return err;
  if (::unlink(path.c_str()) != 0) return errno;
  recorded::unlinked(path);
  return 0;
}

int permission_bits(const std::string& path, unsigned& mode) {
  mode = 0;
  signals::check();
  struct stat st {};
  // stat follows a link, so the bits are those of its target. The mask drops set-id and sticky
  // bits, which FileFacts keeps.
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
  // Making or removing an entry needs both write and search permission. AT_EACCESS asks for the
  // effective user, the one later calls act as, instead of the real one.
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace zelmor::host

// Names are made absolute against the current directory at the moment of
// the operation, which is the directory the operation itself resolved them
// in.
#include "platform/files/recorded_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/fault.h"

namespace zelmor::recorded {
namespace {

// Device and inode name the file whatever path it has by now. When fstat fails the key stays
// value-initialised, and the change is still recorded with it.
fault::FileKey key_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Works on the text alone: in /home/a, "./x.txt" becomes /home/a/x.txt, while "../x.txt" becomes
// /home/a/../x.txt. No link is resolved, and the path comes back as given if getcwd fails.
std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  const std::string here(cwd);
  if (path.empty() || path == ".") return here;
  // In the root directory the prefix is dropped, so "x" gives "/x" and not "//x".
  return (here == "/" ? "" : here) + "/" + (path.starts_with("./") ? path.substr(2) : path);
}

// A negative fd marks a change known by name only, and the file key is then left unset. `fill`
// runs before this returns, so callers' lambdas may capture their arguments by reference.
void tell(fault::Change change, int fd, auto&& fill) {
  fault::Recorded done;
  done.change = change;
  if (fd >= 0) done.file = key_of(fd);
  fill(done);
  fault::record(done);
}

}  // namespace

// Must be called before the write, which moves the offset. A descriptor that cannot seek, such as
// a pipe, also gives 0.
int64_t position(int fd) {
  if (!fault::recording()) return 0;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<int64_t>(at);
}

void created(int fd, const std::string& path) {
  if (!fault::recording()) return;
  struct stat st {};
  // The mode is read back from the file, so it already reflects the umask. The mask drops the type
  // bits: 0100644 becomes 0644.
  const unsigned mode = ::fstat(fd, &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0;
  tell(fault::Change::kCreate, fd, [&](fault::Recorded& r) {
    r.path = absolute(path);
    r.mode = mode;
  });
}

void wrote(int fd, int64_t offset, const uint8_t* data, size_t count) {
  if (!fault::recording() || count == 0) return;
  tell(fault::Change::kWrite, fd, [&](fault::Recorded& r) {
    r.offset = offset;
    r.length = static_cast<int64_t>(count);
    // The bytes are copied, so the caller may reuse its buffer afterwards.
    r.bytes.assign(data, data + count);
  });
}

void copied(int from, int64_t from_offset, int to, int64_t to_offset, int64_t count) {
  // A count of zero or below, as at end of file or on an error, records nothing.
  if (!fault::recording() || count <= 0) return;
  tell(fault::Change::kCopy, to, [&](fault::Recorded& r) {
    r.offset = to_offset;
    r.length = count;
    r.source = key_of(from);
    r.source_offset = from_offset;
  });
}

void reserved(int fd, int64_t offset, int64_t count) {
  if (!fault::recording()) return;
  tell(fault::Change::kReserve, fd, [&](fault::Recorded& r) {
    r.offset = offset;
    r.length = count;
  });
}

void truncated(int fd, int64_t size) {
  if (!fault::recording()) return;
  // The new size travels in `offset`; `length` is not set.
  tell(fault::Change::kTruncate, fd, [&](fault::Recorded& r) { r.offset = size; });
}

void renamed(const std::string& from, const std::string& to) {
  if (!fault::recording()) return;
  tell(fault::Change::kRename, -1, [&](fault::Recorded& r) {
    r.path = absolute(from);
    r.to = absolute(to);
  });
}

void linked(int fd, const std::string& to) {
  if (!fault::recording()) return;
  // The descriptor tells which file gained the name, so no old path is given.
  tell(fault::Change::kLink, fd, [&](fault::Recorded& r) { r.to = absolute(to); });
}

void unlinked(const std::string& path) {
  if (!fault::recording()) return;
  tell(fault::Change::kUnlink, -1, [&](fault::Recorded& r) { r.path = absolute(path); });
}

void mode_changed(int fd, unsigned mode) {
  if (!fault::recording()) return;
  tell(fault::Change::kChangeMode, fd, [&](fault::Recorded& r) { r.mode = mode & 07777; });
}

void synced(int fd, bool data_only) {
  if (!fault::recording()) return;
  tell(data_only ? fault::Change::kSyncData : fault::Change::kSyncFile, fd,
       [](fault::Recorded&) {});
}

void directory_synced(const std::string& directory) {
  if (!fault::recording()) return;
  tell(fault::Change::kSyncDirectory, -1,
       [&](fault::Recorded& r) { r.path = absolute(directory); });
}

}  // namespace zelmor::recorded

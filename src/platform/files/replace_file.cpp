// The temporary file is created exclusively under a name of its own by its
// exact spelling (DosFile::CreateNew), so it passes the fault seam as a
// create and can never be a file that was there before. The target is taken
// by its exact host spelling: host names on Linux are exact, and a DOS
// look-up would let NOTES.TXT or an alias stand for another user's file.
//
// The lock is taken without waiting, and the name is looked at once more
// after it: a run clearing leftovers locks a temporary before it removes it,
// so a name this run made that is locked or gone by then is given up for
// another one instead of written under.
#include "platform/files/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/directory_view.h"
#include "platform/files/disk_sync.h"
#include "platform/files/dos_path.h"
#include "platform/files/host_file.h"
#include "platform/files/io_result.h"
#include "platform/files/recorded_change.h"
#include "platform/files/system.h"
#include "platform/process/fault.h"

namespace zelmor {
namespace {

constexpr int kNameAttempts = 100;
constexpr const char* kExportPrefix = ".zelmor-export-";
constexpr const char* kTemplatePrefix = ".zelmor-template-";
constexpr const char* kTempSuffix = ".tmp";

std::string temp_name(TemporaryKind kind) {
  return (kind == TemporaryKind::kExport ? kExportPrefix : kTemplatePrefix) +
         host::unique_suffix() + kTempSuffix;
}

// The file at `path` itself (a link is not followed) is the open file `fd`.
bool names_open_file(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && S_ISREG(named.st_mode) &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// What a Rewrite of the target would need: a new name, or an ordinary file
// with a write permission bit (without one it is read-only for every user)
// that this user may open for writing. The rename needs only the directory's
// permission, so without this check a shared directory would let one user
// replace another's file. 0, or the errno of the refusal.
int refusal(const dospath::Resolved& r) {
  if (r.kind == dospath::Kind::kMissing) return 0;
  if (r.kind == dospath::Kind::kDirectory) return EISDIR;
  if (r.kind != dospath::Kind::kFile) return EACCES;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0) return errno;
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, r.host.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// A leftover is removed under its own lock, and only while its name still
// names the file that was judged: a run that is still writing it holds the
// lock, and a file someone put in its place is never removed.
void remove_if_left(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  const bool left = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                    st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    names_open_file(name, fd);
  if (left && fault::take(fault::Op::kUnlink) == 0) {
    dospath::OwnChange change("");
    if (::unlink(name.c_str()) == 0) {
      change.removed(name);
      recorded::unlinked(name);
    }
  }
  ::close(fd);
}

}  // namespace

bool is_temporary_name(const std::string& name) {
  for (const std::string prefix : {kExportPrefix, kTemplatePrefix}) {
    const size_t length = prefix.size() + host::kUniqueSuffixLength + std::strlen(kTempSuffix);
    if (name.size() == length && name.starts_with(prefix) && name.ends_with(kTempSuffix) &&
        host::is_unique_suffix(
            std::string_view(name).substr(prefix.size(), host::kUniqueSuffixLength))) {
      return true;
    }
  }
  return false;
}

void remove_left_temporaries() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_name(entry->d_name)) left.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : left) remove_if_left(name);
}

ReplaceFile::~ReplaceFile() {
  remove_temp();
}

// The lock goes with the descriptor, after the name: a run clearing
// leftovers never finds this temporary unlocked.
void ReplaceFile::remove_temp() noexcept {
  if (!temp_path_.empty() && fault::take(fault::Op::kUnlink) == 0 && temp_is_held()) {
    dospath::OwnChange change("");
    if (::unlink(temp_path_.c_str()) == 0) {
      change.removed(temp_name_);
      recorded::unlinked(temp_path_);
    }
  }
  temp_path_.clear();
  if (held_ >= 0) ::close(held_);
  held_ = -1;
}

bool ReplaceFile::temp_is_held() const {
  return held_ >= 0 && names_open_file(temp_path_, held_);
}

int16_t ReplaceFile::Choose(const std::string& target) {
  remove_temp();
  target_host_.clear();
  target_exists_ = false;
  failure_ = {};
  if (target.find_first_of("/\\:") != std::string::npos) return io::kPathNotFound;
  const dospath::Resolved r = dospath::resolve_exact(target);
  if (r.code != io::kOk) return r.code;
  if (const int err = refusal(r)) {
    failure_ = {absolute_host_path(r.host), err};
    return io::kAccessDenied;
  }
  target_exists_ = r.kind == dospath::Kind::kFile;
  target_host_ = absolute_host_path(r.host);
  target_name_ = r.host;
  return io::kOk;
}

// The temporary's own descriptor, locked; false when the name no longer
// names the file created (a run clearing leftovers took it meanwhile).
bool ReplaceFile::hold(DosFile& file) {
  const int fd = ::fcntl(file.native_handle(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !names_open_file(file.name(), fd)) {
    ::close(fd);
    return false;
  }
  held_ = fd;
  return true;
}

int16_t ReplaceFile::Begin(DosFile& file) {
  remove_temp();
  if (target_host_.empty()) return io::kFileNotAssigned;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    file.Assign(temp_name(kind_));
    dospath::OwnChange change("");
    const int16_t rc = file.CreateNew();
    if (rc == io::kFileExists) continue;
    if (rc != io::kOk) return rc;
    change.added(file.name());
    if (!hold(file)) {
      file.CloseGivenUp();  // the name is another run's now
      continue;
    }
    // Beside the target, whose directory is the current one.
    temp_name_ = file.name();
    temp_path_ = target_host_.substr(0, target_host_.size() - target_name_.size()) + temp_name_;
    return io::kOk;
  }
  return io::kAccessDenied;
}

int16_t ReplaceFile::Begin(const std::string& target, DosFile& file) {
  if (const int16_t rc = Choose(target)) return rc;
  return Begin(file);
}

int16_t ReplaceFile::fail_commit(int err) {
  failure_ = {target_host_, err};
  remove_temp();
  return err == EEXIST ? io::kFileExists : io::from_errno(err, true);
}

// The temporary's name stands for another file now: the target is not
// touched, nor is whatever was put at the temporary's name.
FailureReason ReplaceFile::moved_reason() const {
  return {target_host_, ESTALE,
          "not written: its temporary file " + temp_name_ +
              " was moved or replaced by someone else meanwhile"};
}

int16_t ReplaceFile::fail_moved() {
  failure_ = moved_reason();
  remove_temp();
  return io::kAccessDenied;
}

int16_t ReplaceFile::Commit() {
  if (!active()) {
    failure_ = {target_host_, io::to_errno(io::kFileNotOpen)};
    return io::kFileNotOpen;
  }
  const std::string& host = target_host_;
  struct stat st {};
  if (target_exists_ && ::stat(host.c_str(), &st) == 0) {
    if (const int err = fault::take(fault::Op::kChangeMode)) return fail_commit(err);
    if (::fchmod(held_, st.st_mode & 0777) != 0) return fail_commit(errno);
    recorded::mode_changed(held_, st.st_mode & 0777);
  }
  if (const int err = sync_before_name()) return fail_commit(err);
  if (const int err = fault::take(fault::Op::kRename)) return fail_commit(err);
  if (!temp_is_held()) return fail_moved();
  dospath::OwnChange change("");
  if (::rename(temp_path_.c_str(), host.c_str()) != 0) {
    // Gone in the instant since the look: moved, as above.
    return errno == ENOENT && !temp_is_held() ? fail_moved() : fail_commit(errno);
  }
  recorded::renamed(temp_path_, host);
  change.removed(temp_name_);
  change.added(target_name_);
  // A swap in the instant between the look and the rename moved the other
  // user's file into the target's place, as they could have done by hand;
  // it is left there, and the run does not say it wrote the target.
  const bool written = names_open_file(host, held_);
  temp_path_.clear();
  remove_temp();  // only lets the lock go now
  if (!written) {
    failure_ = moved_reason();
    return io::kAccessDenied;
  }
  return sync_name();
}

// Synced before it takes the target's name, so the disk never holds that
// name for bytes it has not got.
int ReplaceFile::sync_before_name() const {
  return disk_sync::wanted() ? disk_sync::whole_file(held_) : 0;
}

// The target's name made to last: its directory synced.
int16_t ReplaceFile::sync_name() {
  if (!disk_sync::wanted() || !sync_directory_) return io::kOk;
  const std::string directory =
      target_host_.substr(0, std::max<size_t>(target_host_.rfind('/'), 1));
  if (const int err = disk_sync::directory(directory)) {
    failure_ = {directory, err};
    return io::from_errno(err, true);
  }
  return io::kOk;
}

// A second name for the temporary, made through its descriptor (the
// /proc/self/fd link is the open file itself, whatever its name says by
// then); a file system without hard links gets the rename, after a look
// that the name is free. 0 or the errno.
int16_t ReplaceFile::link_new() {
  const std::string open_file = "/proc/self/fd/" + std::to_string(held_);
  if (::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, target_host_.c_str(), AT_SYMLINK_FOLLOW) ==
      0) {
    recorded::linked(held_, target_host_);
    return 0;
  }
  const int err = errno;
  if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS) return err;
  struct stat st {};
  if (::lstat(target_host_.c_str(), &st) == 0) return EEXIST;
  if (::rename(temp_path_.c_str(), target_host_.c_str()) != 0) return errno;
  recorded::renamed(temp_path_, target_host_);
  dospath::OwnChange("").removed(temp_name_);
  temp_path_.clear();
  return 0;
}

int16_t ReplaceFile::CommitNew() {
  if (!active()) {
    failure_ = {target_host_, io::to_errno(io::kFileNotOpen)};
    return io::kFileNotOpen;
  }
  if (const int err = sync_before_name()) return fail_commit(err);
  if (const int err = fault::take(fault::Op::kLink)) return fail_commit(err);
  if (!temp_is_held()) return fail_moved();
  dospath::OwnChange change("");
  if (const int err = link_new()) return fail_commit(err);
  change.added(target_name_);
  remove_temp();
  return sync_name();
}

void ReplaceFile::Discard(DosFile& file) {
  remove_temp();
  if (file.is_open()) file.CloseGivenUp();
}

}  // namespace zelmor

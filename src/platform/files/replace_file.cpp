// The temporary file is created exclusively under a name of its own by its
// exact spelling (DosFile::CreateNew), so it passes the fault seam as a
// create and can never be a file that was there before. The target is taken
// by its exact host spelling: host names on Linux are exact, and a DOS
// look-up would let NOTES.TXT or an alias stand for another user's file.
#include "platform/files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/files/directory_view.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"
#include "platform/files/system.h"

namespace zelmor {
namespace {

constexpr int kNameAttempts = 100;

// "ZLxxxxxx.TMP": a valid upper-case 8.3 name, found by exact match and
// given no alias.
std::string temp_name() {
  static uint64_t counter = 0;
  static const auto pid = static_cast<uint64_t>(::getpid());
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (pid << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 29)) * 0xBF58476D1CE4E5B9ull;
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name = "ZL";
  for (int i = 0; i < 6; ++i, x /= 36) name += kDigits[x % 36];
  return name + ".TMP";
}

// Creates a new file under a fresh name, bound to `file`; a name that is
// taken only means another try.
int16_t create_exclusive(DosFile& file) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    file.Assign(temp_name());
    dospath::OwnChange change("");
    const int16_t rc = file.CreateNew();
    if (rc == io::kOk) change.added(file.name());
    if (rc != io::kFileExists) return rc;
  }
  return io::kAccessDenied;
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

}  // namespace

ReplaceFile::~ReplaceFile() {
  remove_temp();
}

void ReplaceFile::remove_temp() noexcept {
  if (temp_path_.empty()) return;
  dospath::OwnChange change("");
  if (::unlink(temp_path_.c_str()) == 0) change.removed(temp_name_);
  temp_path_.clear();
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

int16_t ReplaceFile::Begin(DosFile& file) {
  remove_temp();
  if (target_host_.empty()) return io::kFileNotAssigned;
  if (const int16_t rc = create_exclusive(file)) return rc;
  // Beside the target, whose directory is the current one.
  temp_name_ = file.name();
  temp_path_ = target_host_.substr(0, target_host_.size() - target_name_.size()) + temp_name_;
  return io::kOk;
}

int16_t ReplaceFile::Begin(const std::string& target, DosFile& file) {
  if (const int16_t rc = Choose(target)) return rc;
  return Begin(file);
}

int16_t ReplaceFile::Commit() {
  if (!active()) {
    failure_ = {target_host_, io::to_errno(io::kFileNotOpen)};
    return io::kFileNotOpen;
  }
  const std::string& host = target_host_;
  struct stat st {};
  if (target_exists_ && ::stat(host.c_str(), &st) == 0) {
    ::chmod(temp_path_.c_str(), st.st_mode & 0777);
  }
  dospath::OwnChange change("");
  if (::rename(temp_path_.c_str(), host.c_str()) != 0) {
    const int err = errno;
    failure_ = {host, err};
    remove_temp();
    return io::from_errno(err, true);
  }
  change.removed(temp_name_);
  change.added(target_name_);
  temp_path_.clear();
  return io::kOk;
}

int16_t ReplaceFile::CommitNew() {
  if (!active()) {
    failure_ = {target_host_, io::to_errno(io::kFileNotOpen)};
    return io::kFileNotOpen;
  }
  dospath::OwnChange change("");
  int err = ::link(temp_path_.c_str(), target_host_.c_str()) == 0 ? 0 : errno;
  if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
    // No hard links here: the rename, after a look that the name is free.
    struct stat st {};
    if (::lstat(target_host_.c_str(), &st) == 0) {
      err = EEXIST;
    } else {
      err = ::rename(temp_path_.c_str(), target_host_.c_str()) == 0 ? 0 : errno;
      if (err == 0) {
        change.removed(temp_name_);
        temp_path_.clear();
      }
    }
  }
  if (err != 0) {
    failure_ = {target_host_, err};
    remove_temp();
    return err == EEXIST ? io::kFileExists : io::from_errno(err, true);
  }
  change.added(target_name_);
  remove_temp();
  return io::kOk;
}

void ReplaceFile::Discard(DosFile& file) {
  remove_temp();
  if (file.is_open()) file.CloseGivenUp();
}

}  // namespace zelmor

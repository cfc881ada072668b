// faccessat with AT_EACCESS asks the kernel with the effective ids, as an
// open would, for reading and writing as a write-open of DosFile opens; the
// write-bit rule is DosFile's own and is applied on top.
#include "platform/files/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"

namespace zelmor {
namespace {

bool refuse(FailureReason* why, const std::string& path, int error) {
  if (why) *why = {path, error};
  return false;
}

}  // namespace

bool can_write_file(const std::string& path, FailureReason* why, PathForm form) {
  std::string host = path;
  if (form == PathForm::kDos) {
    const dospath::Resolved r = dospath::resolve(path);
    if (r.code != io::kOk) return refuse(why, path, io::to_errno(r.code));
    if (r.kind == dospath::Kind::kMissing) return refuse(why, r.host, ENOENT);
    host = r.host;
  }
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return refuse(why, host, errno);
  if (!S_ISREG(st.st_mode)) return refuse(why, host, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (faccessat(AT_FDCWD, host.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    return refuse(why, host, errno);
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return refuse(why, host, EACCES);
  return true;
}

}  // namespace zelmor

// DosFile::ResetSource: a file to be read, found by a pattern in a directory
// other users may write, where anyone could have put a link to a file only
// the running user may read. The name is first opened without following a
// link; only when it is one is the link itself taken (O_PATH), judged by
// its owner and its directory, and, when trusted, followed from its own
// text, read from the very link that was judged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

// A descriptor closed when it goes out of scope.
struct PathHandle {
  int fd = -1;
  ~PathHandle() {
    if (fd >= 0) ::close(fd);
  }
};

bool made_by_this_user_or_root(const struct stat& st) {
  return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Nobody but this user (or root) can add or replace an entry there.
bool no_other_writer(const struct stat& directory) {
  return made_by_this_user_or_root(directory) && (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string source_directory_of(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
}

std::string source_name_of(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// The link's own text; empty when it cannot be read.
std::string link_text(int link_fd) {
  std::string text(4096, '\0');
  const ssize_t n = ::readlinkat(link_fd, "", text.data(), text.size());
  if (n <= 0 || static_cast<size_t>(n) >= text.size()) return {};
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace

int16_t DosFile::ResetSource(LinkTrust trust) {
  signals::check();
  drop();
  mode_ = OpenMode::kRead;
  if (const int16_t code = fault::take(fault::Op::kOpen)) return fail(code);
  const dospath::Resolved r = dospath::resolve(name_);
  if (r.code != io::kOk || r.kind != dospath::Kind::kFile) return fail_unusable(r);
  if (trust == LinkTrust::kAny) return open_host(r.host, OpenMode::kRead, 0);
  const int16_t code = open_host(r.host, OpenMode::kRead, O_NOFOLLOW);
  if (code == io::kOk || failure_.error != ELOOP) return code;
  return open_trusted_link(r.host);
}

int16_t DosFile::open_trusted_link(const std::string& host) {
  PathHandle directory, link;
  directory.fd = ::open(source_directory_of(host).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory.fd < 0) return fail(io::from_errno(errno), errno, host);
  link.fd = ::openat(directory.fd, source_name_of(host).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link.fd < 0) return fail(io::from_errno(errno), errno, host);
  struct stat dir_st {
  }, link_st{};
  if (::fstat(directory.fd, &dir_st) != 0 || ::fstat(link.fd, &link_st) != 0) {
    return fail(io::from_errno(errno), errno, host);
  }
  // No link any more: the name changed under the look, and is not guessed at.
  if (!S_ISLNK(link_st.st_mode)) return fail(io::kAccessDenied, EAGAIN, host);
  if (!made_by_this_user_or_root(link_st) && !no_other_writer(dir_st)) {
    return fail(io::kUntrustedLink, ELOOP, host);
  }
  const std::string target = link_text(link.fd);
  if (target.empty()) return fail(io::kAccessDenied, EINVAL, host);
  // A relative link is followed from the directory it lies in, as held.
  const std::string path = target.front() == '/'
                               ? target
                               : "/proc/self/fd/" + std::to_string(directory.fd) + "/" + target;
  if (const int16_t opened = open_host(path, OpenMode::kRead, 0)) {
    failure_.path = host;
    return opened;
  }
  host_ = host;
  return io::kOk;
}

}  // namespace zelmor

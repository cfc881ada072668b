// The mount point is made with mkdtemp so parallel test runs never share one;
// a lazy unmount lets the directory go even if a test left a file open on it.
#include "support/tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zelmor::test {

ScopedTmpfs::ScopedTmpfs(size_t bytes) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelmor-tmpfs-XXXXXX";
  if (!mkdtemp(pattern.data())) return;
  path_ = pattern;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted_ =
      mount("zelmor-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool ScopedTmpfs::make_read_only() {
  return mounted_ &&
         mount("zelmor-test", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (path_.empty()) return;
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

void fill_up(const std::string& directory, const std::string& name) {
  const int fd = ::open((directory + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

}  // namespace zelmor::test

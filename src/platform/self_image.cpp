#include "platform/self_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

// Newer kernels want memfds that will be executed to say so; older headers
// do not know the flag, and older kernels reject it with EINVAL.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace zelmor {
namespace {

constexpr const char* kContainerVar = "ZELMOR_CONTAINER";
constexpr const char* kImageCopyVar = "ZELMOR_IMAGE_COPY";
constexpr const char* kNoReexecVar = "ZELMOR_NO_REEXEC";
constexpr const char* kSelfExe = "/proc/self/exe";

// The kernel keeps the started file's resolved absolute path in the link;
// one readlink instead of resolving every component again.
std::string started_file_path() {
  std::string path(4096, '\0');
  const ssize_t n = readlink(kSelfExe, path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  // A file replaced or removed since it was started is no container to write.
  if (path.ends_with(" (deleted)") || path.front() != '/') return {};
  return path;
}

int64_t elf_size_of_fd(int fd) {
  std::array<uint8_t, 64> header{};
  if (pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return -1;
  if (std::memcmp(header.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 || header[5] != 1)
    return -1;
  uint64_t shoff = 0;
  for (int i = 0; i < 8; ++i) shoff |= static_cast<uint64_t>(header[0x28 + i]) << (8 * i);
  const uint64_t shentsize = header[0x3A] | (header[0x3B] << 8);
  const uint64_t shnum = header[0x3C] | (header[0x3D] << 8);
  const uint64_t size = shoff + shentsize * shnum;
  if (shoff == 0 || size > (1ull << 40)) return -1;
  return static_cast<int64_t>(size);
}

// Copies the first n bytes of in_fd to out_fd.
bool copy_prefix(int in_fd, int out_fd, int64_t n) {
  off_t offset = 0;
  while (offset < n) {
    const ssize_t sent = sendfile(out_fd, in_fd, &offset, static_cast<size_t>(n - offset));
    if (sent <= 0) {
      if (sent < 0 && errno == EINTR) continue;
      return false;
    }
  }
  return true;
}

void exec_memory_copy(int image_fd, int64_t size, char** argv) {
  int memfd = memfd_create("zelmor", MFD_CLOEXEC | MFD_EXEC);
  if (memfd < 0 && errno == EINVAL) memfd = memfd_create("zelmor", MFD_CLOEXEC);
  if (memfd < 0) return;
  if (copy_prefix(image_fd, memfd, size)) fexecve(memfd, argv, environ);
  close(memfd);
}

void exec_file_copy(int image_fd, int64_t size, char** argv) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/zelmor-image-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  const bool copied = copy_prefix(image_fd, fd, size) && fchmod(fd, 0700) == 0;
  close(fd);
  if (copied) {
    setenv(kImageCopyVar, path.c_str(), 1);
    execv(path.c_str(), argv);
    unsetenv(kImageCopyVar);
  }
  unlink(path.c_str());
}

}  // namespace

int64_t elf_image_size(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int64_t size = elf_size_of_fd(fd);
  close(fd);
  return size;
}

bool holds_program_image(const std::string& path, int64_t image_size) {
  if (image_size <= 0) return false;
  const int mine = open(kSelfExe, O_RDONLY | O_CLOEXEC);
  const int theirs = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = mine >= 0 && theirs >= 0 && elf_size_of_fd(theirs) == image_size;
  // The headers and the section table at the image's end differ between
  // builds: enough to tell another program apart without reading it all.
  std::array<uint8_t, 4096> a{}, b{};
  for (const int64_t end : {std::min<int64_t>(4096, image_size), image_size}) {
    const int64_t at = std::max<int64_t>(0, end - 4096);
    const auto n = static_cast<size_t>(end - at);
    same = same && pread(mine, a.data(), n, at) == static_cast<ssize_t>(n) &&
           pread(theirs, b.data(), n, at) == static_cast<ssize_t>(n) &&
           std::memcmp(a.data(), b.data(), n) == 0;
  }
  if (mine >= 0) close(mine);
  if (theirs >= 0) close(theirs);
  return same;
}

ContainerLaunch prepare_container(int argc, char** argv) {
  (void)argc;
  ContainerLaunch launch;
  if (const char* told = std::getenv(kContainerVar)) {
    launch.container_path = told;
    unsetenv(kContainerVar);
    if (const char* copy = std::getenv(kImageCopyVar)) {
      unlink(copy);
      unsetenv(kImageCopyVar);
    }
    launch.image_size = elf_image_size(kSelfExe);
    return launch;
  }

  launch.container_path = started_file_path();
  const int image_fd = open(kSelfExe, O_RDONLY | O_CLOEXEC);
  if (image_fd < 0) return launch;
  launch.image_size = elf_size_of_fd(image_fd);
  const char* no_reexec = std::getenv(kNoReexecVar);
  if ((no_reexec && *no_reexec && std::strcmp(no_reexec, "0") != 0) || launch.image_size <= 0 ||
      launch.container_path.empty()) {
    close(image_fd);
    return launch;
  }

  std::fflush(stdout);
  std::fflush(stderr);
  setenv(kContainerVar, launch.container_path.c_str(), 1);
  exec_memory_copy(image_fd, launch.image_size, argv);
  exec_file_copy(image_fd, launch.image_size, argv);
  // Neither copy could be started: run in place; writes to the container will fail.
  unsetenv(kContainerVar);
  close(image_fd);
  return launch;
}

}  // namespace zelmor

#include "platform/process/self_image.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process/elf_image.h"

extern char** environ;
// The linker's name for the ELF header at the start of the running image.
extern "C" const Elf64_Ehdr __ehdr_start __attribute__((visibility("hidden")));

// Newer kernels want memfds that will be executed to say so; older headers
// do not know the flag, and older kernels reject it with EINVAL.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace zelmor {
namespace {

constexpr const char* kContainerVar = "ZELMOR_CONTAINER";
constexpr const char* kContainerIdVar = "ZELMOR_CONTAINER_ID";
constexpr const char* kImageCopyVar = "ZELMOR_IMAGE_COPY";
constexpr const char* kTerminalModesVar = "ZELMOR_TERMINAL_MODES";
constexpr const char* kSelfExe = kRunningImagePath;
constexpr const char* kMemfdName = "zelmor";
constexpr const char* kCopyPrefix = "zelmor-image-";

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

elf::ReadAt descriptor_reader(int fd) {
  return [fd](uint64_t position, uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = pread(fd, out + done, count - done, static_cast<off_t>(position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
}

int64_t elf_size_of_fd(int fd) {
  const elf::ImageExtent image = elf::image_extent(descriptor_reader(fd));
  return image.problem == elf::ImageProblem::kNone ? image.size : -1;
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

// Starts the copy open at `fd`, which stays open across the exec. Where an
// emulator runs the image (qemu-user with another machine's build, started
// by binfmt_misc), the emulator is handed the copy as a path, /dev/fd/N or
// /proc/self/fd/N, and opens it after the exec, and again whenever the
// program opens /proc/self/exe: closed on exec, the descriptor would be
// gone by then (the kernel's binfmt_misc refuses such an exec outright).
// The copy keeps the descriptor for its life; it starts no other program.
// Returns only when the exec failed.
void exec_descriptor(int fd, char** argv) {
  fexecve(fd, argv, environ);
}

void exec_memory_copy(int image_fd, int64_t size, char** argv) {
  int memfd = memfd_create(kMemfdName, MFD_EXEC);
  if (memfd < 0 && errno == EINVAL) memfd = memfd_create(kMemfdName, 0);
  if (memfd < 0) return;
  if (copy_prefix(image_fd, memfd, size)) exec_descriptor(memfd, argv);
  close(memfd);
}

void exec_file_copy(int image_fd, int64_t size, char** argv) {
  // Absolute, so the copy can recognise the name it is handed as its own.
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir == '/' ? dir : "/tmp") + "/" + kCopyPrefix + "XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return;
  const bool copied = copy_prefix(image_fd, fd, size) && fchmod(fd, 0700) == 0;
  // Opened again for reading only, through the descriptor rather than the
  // name: the system refuses to execute a file that is open for writing.
  const int copy_fd = copied ? open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY) : -1;
  close(fd);
  if (copy_fd >= 0) {
    setenv(kImageCopyVar, path.c_str(), 1);
    exec_descriptor(copy_fd, argv);
    unsetenv(kImageCopyVar);
    close(copy_fd);
  }
  unlink(path.c_str());
}

// What a run left in place needs to move to a copy later.
struct InPlaceRun {
  char** argv = nullptr;
  ContainerLaunch launch;
  std::string terminal_modes;  // carried to the copy
};
InPlaceRun g_in_place;
std::string g_carried_modes;  // in a copy: what the run it moved from carried

// Hands the container over to a copy of the image open at `image_fd` and
// starts it; returns only when neither a memory nor a file copy could be
// started, the hand-over taken back.
void reexecute_from_copy(int image_fd, const ContainerLaunch& launch, char** argv) {
  std::fflush(stdout);
  std::fflush(stderr);
  setenv(kContainerVar, launch.container_path.c_str(), 1);
  if (launch.started) setenv(kContainerIdVar, identity_text(*launch.started).c_str(), 1);
  exec_memory_copy(image_fd, launch.image_size, argv);
  exec_file_copy(image_fd, launch.image_size, argv);
  unsetenv(kContainerVar);
  unsetenv(kContainerIdVar);
}

// Reads an environment variable and removes it; empty when unset.
std::string take_variable(const char* name) {
  const char* value = std::getenv(name);
  std::string taken = value ? value : "";
  unsetenv(name);
  return taken;
}

// Where the running program was started from. Only a private copy made by
// prepare_container may believe the hand-over in its environment: variables
// are inherited by everything a user starts, so their presence proves nothing.
enum class Origin { kStarted, kMemoryCopy, kFileCopy };

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file this program runs from, as a descriptor opened through
// /proc/self/exe sees it: its identity and the link its descriptor reads.
// Opened rather than looked at by path: under qemu-user, stat(2) of
// /proc/self/exe answers for the emulator itself and readlink(2) of it fails
// for a memfd, while open(2) is the emulator's own and opens the program it
// runs.
struct RunningFile {
  struct stat st {};
  std::string link;
};

bool look_at_running_file(RunningFile& running) {
  const int fd = open(kSelfExe, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool looked = fstat(fd, &running.st) == 0;
  std::string link(256, '\0');
  const ssize_t n =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link.data(), link.size());
  if (n > 0 && static_cast<size_t>(n) < link.size())
    running.link = link.substr(0, static_cast<size_t>(n));
  close(fd);
  return looked;
}

// A memfd has no name in any directory: its link reads "/memfd:NAME
// (deleted)" and it has no link left. A deleted ordinary file shows the
// same suffix but never the "/memfd:" prefix, which no absolute path has.
bool runs_from_memory_copy(const RunningFile& self) {
  return self.st.st_nlink == 0 && self.link == std::string("/memfd:") + kMemfdName + " (deleted)";
}

// The temporary copy is the very file being executed, one link, ours, named
// as exec_file_copy names it, and holds the image alone: a container always
// has its record behind the image, so no library can ever pass for a copy
// and be removed.
bool runs_from_file_copy(const std::string& copy, const struct stat& self) {
  if (copy.empty() || copy.front() != '/') return false;
  const size_t slash = copy.rfind('/');
  if (copy.compare(slash + 1, std::strlen(kCopyPrefix), kCopyPrefix) != 0) return false;
  struct stat st {};
  if (lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !same_file(st, self)) return false;
  return st.st_nlink == 1 && st.st_uid == geteuid() && st.st_size == running_image_size();
}

Origin running_origin(const std::string& copy) {
  RunningFile self;
  if (!look_at_running_file(self)) return Origin::kStarted;
  if (runs_from_memory_copy(self)) return Origin::kMemoryCopy;
  if (runs_from_file_copy(copy, self.st)) return Origin::kFileCopy;
  return Origin::kStarted;
}

// A file no longer than its image holds no record and is no container to
// write; restarting it could only restart it again, for instance a copy
// whose hand-over was refused.
bool worth_reexecuting(int image_fd, const ContainerLaunch& launch) {
  struct stat st {};
  return launch.image_size > 0 && !launch.container_path.empty() && fstat(image_fd, &st) == 0 &&
         st.st_size > launch.image_size;
}

}  // namespace

int64_t elf_image_size(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int64_t size = elf_size_of_fd(fd);
  close(fd);
  return size;
}

// The running image's size from its own header, which the loader maps with
// the first segment: no need to open the file again to read it.
int64_t running_image_size() {
  const auto* header = reinterpret_cast<const uint8_t*>(&__ehdr_start);
  const elf::ImageExtent image = elf::image_extent_of_header({header, sizeof __ehdr_start});
  return image.problem == elf::ImageProblem::kNone ? image.size : elf_image_size(kRunningImagePath);
}

bool running_library_writable() {
  const std::string started = started_file_path();
  struct stat st {};
  if (started.empty() || stat(started.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file without any write bit is read-only for everyone, as a library
  // the program itself never writes; root passes the rest.
  const bool write_bit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return write_bit && st.st_size > running_image_size() &&
         faccessat(AT_FDCWD, started.c_str(), W_OK, AT_EACCESS) == 0;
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

FailureReason unreadable_container(const std::string& path) {
  for (const char* file : {path.c_str(), kSelfExe}) {
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FailureReason{path, errno};
    close(fd);
  }
  return {};
}

ContainerLaunch prepare_container(int argc, char** argv, StartPlace place) {
  (void)argc;
  ContainerLaunch launch;
  // Every variable is consumed whatever it says, so nothing started from
  // here inherits a hand-over meant for this run alone.
  const std::string told = take_variable(kContainerVar);
  const std::string told_id = take_variable(kContainerIdVar);
  const std::string copy = take_variable(kImageCopyVar);
  const std::string modes = take_variable(kTerminalModesVar);
  // Without these there is no hand-over to check and no copy to
  // remove: a run a user started goes straight on.
  const Origin origin = told.empty() && copy.empty() ? Origin::kStarted : running_origin(copy);
  if (origin == Origin::kFileCopy) unlink(copy.c_str());
  if (origin != Origin::kStarted && !told.empty() && told.front() == '/') {
    g_carried_modes = modes;
    launch.container_path = told;
    launch.image_size = running_image_size();
    launch.started = parse_identity(told_id);
    return launch;
  }

  launch.container_path = started_file_path();
  const int image_fd = open(kSelfExe, O_RDONLY | O_CLOEXEC);
  if (image_fd < 0) return launch;
  launch.image_size = running_image_size();
  struct stat started {};
  if (fstat(image_fd, &started) == 0) {
    launch.started =
        FileIdentity{static_cast<uint64_t>(started.st_dev), static_cast<uint64_t>(started.st_ino),
                     static_cast<uint32_t>(started.st_uid)};
  }
  const bool worth = worth_reexecuting(image_fd, launch);
  if (place != StartPlace::kCopy || !worth) {
    close(image_fd);
    if (worth && place == StartPlace::kInPlaceUntilItLasts) g_in_place = {argv, launch, {}};
    return launch;
  }
  // Should neither copy start, the run goes on in place. Writes to the
  // container then fail while the system holds the running file busy; an
  // emulator started by hand (qemu-aarch64-static ./lib, without
  // binfmt_misc) only reads it, and they succeed.
  reexecute_from_copy(image_fd, launch, argv);
  close(image_fd);
  return launch;
}

void move_to_private_copy() {
  if (g_in_place.argv == nullptr) return;
  const int image_fd = open(kSelfExe, O_RDONLY | O_CLOEXEC);
  if (image_fd < 0) return;
  if (!g_in_place.terminal_modes.empty()) {
    setenv(kTerminalModesVar, g_in_place.terminal_modes.c_str(), 1);
  }
  reexecute_from_copy(image_fd, g_in_place.launch, g_in_place.argv);
  unsetenv(kTerminalModesVar);
  close(image_fd);
}

void carry_terminal_modes(std::string modes) {
  g_in_place.terminal_modes = std::move(modes);
}

const std::string& carried_terminal_modes() {
  return g_carried_modes;
}

bool standard_output_never_waits() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  struct stat null {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

}  // namespace zelmor

// The floor under the container's start-up: a tiny statically linked program
// that does only the re-execution, as the container does it (an image
// copied into a memfd by sendfile, then fexecve), and nothing else. Timed
// beside /bin/true by bench_startup and bench_table, it shows what two execs
// and the copy cost on this machine with nothing else around them.
//
//   reexec_floor              re-execute its own image once, then exit
//   reexec_floor --exit       exit at once: the same static program started once
//   reexec_floor --image LIB  copy the program image at the start of LIB (a
//                             container: the image ends where its ELF section
//                             table ends, the record follows) and execute it
//                             as `LIB --version`, which answers without a
//                             re-execution of its own: this image's bare
//                             re-execution, the floor of the container's start
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

constexpr const char* kMarker = "REEXEC_FLOOR_COPY=1";

bool copy_all(int in, int out, off_t size) {
  off_t offset = 0;
  while (offset < size) {
    if (sendfile(out, in, &offset, static_cast<size_t>(size - offset)) <= 0) return false;
  }
  return true;
}

// The bytes of the ELF image at the start of `fd`, as the container finds
// its own; -1 when it holds none.
off_t image_size(int fd) {
  Elf64_Ehdr header{};
  if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_shoff == 0) {
    return -1;
  }
  return static_cast<off_t>(header.e_shoff + uint64_t{header.e_shentsize} * header.e_shnum);
}

int run_copy(int image, off_t size, char** argv, char** env) {
  const int memfd = memfd_create("floor", MFD_CLOEXEC);
  if (memfd < 0 || !copy_all(image, memfd, size)) return 1;
  fexecve(memfd, argv, env);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (environ[0] != nullptr && std::strcmp(environ[0], kMarker) == 0) return 0;
  if (argc > 1 && std::strcmp(argv[1], "--exit") == 0) return 0;
  if (argc > 2 && std::strcmp(argv[1], "--image") == 0) {
    const int library = open(argv[2], O_RDONLY | O_CLOEXEC);
    const off_t size = library < 0 ? -1 : image_size(library);
    if (size <= 0) return 1;
    char version[] = "--version";
    char* copy_argv[] = {argv[2], version, nullptr};
    return run_copy(library, size, copy_argv, environ);
  }
  const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (self < 0 || fstat(self, &st) != 0) return 1;
  char marker[32];
  std::strcpy(marker, kMarker);
  char* env[] = {marker, nullptr};
  return run_copy(self, st.st_size, argv, env);
}

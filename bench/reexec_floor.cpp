// The floor under the container's start-up: a tiny statically linked program
// that does only the re-execution, as the container does it (its own image
// copied into a memfd by sendfile, then fexecve), and exits in the copy. Timed
// beside /bin/true by bench_startup, it shows what two execs and the copy cost
// on this machine with nothing else around them.
//
//   reexec_floor          re-execute once, then exit
//   reexec_floor --exit   exit at once: the same static program started once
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

}  // namespace

int main(int argc, char** argv) {
  if (environ[0] != nullptr && std::strcmp(environ[0], kMarker) == 0) return 0;
  if (argc > 1 && std::strcmp(argv[1], "--exit") == 0) return 0;
  const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (self < 0 || fstat(self, &st) != 0) return 1;
  const int memfd = memfd_create("floor", MFD_CLOEXEC);
  if (memfd < 0 || !copy_all(self, memfd, st.st_size)) return 1;
  char marker[32];
  std::strcpy(marker, kMarker);
  char* env[] = {marker, nullptr};
  fexecve(memfd, argv, env);
  return 1;
}

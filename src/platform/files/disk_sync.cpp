/*
 * Flushes file descriptors and directories, handing a failure back as its errno and 0 as success.
 * Both file calls share one retry loop and differ only in the system call, while the directory
 * call opens its own descriptor from the path. Directories whose sync ended in EINVAL gather in
 * one process-wide record, which the take call drains. None of the sync functions consults
 * wanted(), so that choice rests with the caller.
 */
#include "platform/files/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files/recorded_change.h"
#include "platform/process/fault.h"
#include "platform/process/signals.h"

namespace zelmor::disk_sync {
namespace {

struct Unprotected {
  std::vector<std::string> all;  // said or not
  std::vector<std::string> untaken;
};

Unprotected& unprotected() {
  static Unprotected kept;
  return kept;
}

// A directory already taken stays in `all`, so a later refusal does not queue it again.
void remember_unprotected(const std::string& directory) {
  Unprotected& kept = unprotected();
  if (std::find(kept.all.begin(), kept.all.end(), directory) != kept.all.end()) return;
  kept.all.push_back(directory);
  kept.untaken.push_back(directory);
}

int sync_descriptor(int fd, bool data_only) {
  signals::check();
  if (const int err = fault::take(fault::Op::kSync)) return err;
  while ((data_only ? ::fdatasync(fd) : ::fsync(fd)) != 0) {
    if (errno != EINTR) return errno;
  }
  recorded::synced(fd, data_only);
  return 0;
}

}  // namespace

bool wanted() {
  const char* value = std::getenv("ZELMOR_SYNC");
  return value == nullptr || std::strcmp(value, "0") != 0;
}

int file_data(int fd) {
  return sync_descriptor(fd, true);
}

int whole_file(int fd) {
  return sync_descriptor(fd, false);
}

int directory(const std::string& directory) {
  signals::check();
  int err = fault::take(fault::Op::kSyncDirectory);
  if (err == 0) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    while ((err = ::fsync(fd) == 0 ? 0 : errno) == EINTR) {
    }
    ::close(fd);
  }
  // An EINVAL from the fault seam lands here too, without the directory being opened.
  if (err == EINVAL) {
    remember_unprotected(directory);
    return 0;
  }
  if (err == 0) recorded::directory_synced(directory);
  return err;
}

std::vector<std::string> take_unprotected_directories() {
  return std::exchange(unprotected().untaken, {});
}

}  // namespace zelmor::disk_sync

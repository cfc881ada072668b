// Advisory whole-file locks on the container, so several runs of one
// container never interleave a size and a record taken at different moments.
// The lock is held on a read-only descriptor of its own (flock), so holding
// it never stops the file from being started.
#pragma once

#include <cstdint>
#include <string>

namespace zelmor {

class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits for the lock on the file at the DOS or host path. Returns the I/O
  // result (0 = locked).
  int16_t acquire(const std::string& path, Mode mode);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace zelmor

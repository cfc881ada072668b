// A small tmpfs mounted on a fresh temporary directory, for tests that need a
// disk that really fills up. Mounting needs privilege; where it is refused,
// available() is false and the test skips.
#pragma once

#include <cstddef>
#include <string>

namespace zelmor::test {

class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(size_t bytes);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool available() const { return mounted_; }
  // Remounts it read-only, for a directory that cannot take a new file
  // whoever asks (root included). False when refused.
  bool make_read_only();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Writes a file named `name` in `directory` until the disk has no room
// left: a disk that is really full, with no byte to spare.
void fill_up(const std::string& directory, const std::string& name = "filler");

}  // namespace zelmor::test

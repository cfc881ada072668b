// Shared test fixtures: a private temporary directory that is the current
// directory while a test runs, containers built from parts, file helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/record.h"

namespace zelmor::test {

using Bytes = std::vector<uint8_t>;

// Creates a fresh directory under $TMPDIR (or /tmp), makes it the current
// directory, and removes it (and restores the old one) on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string old_cwd_;
};

Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& bytes);
Bytes text_bytes(const std::string& text);
// Deterministic pseudo-random printable text of n bytes with line ends.
Bytes sample_text(size_t n, uint32_t seed = 1);

// A container: `image` followed by the encoded record and then `data`.
Bytes make_container(const Bytes& image, const file_record_type& record, const Bytes& data = {});
// Changes the record of the container at `path` (its image `image_size`
// bytes long) in place: a record damaged by hand.
void edit_record(const std::string& path, size_t image_size,
                 const std::function<void(file_record_type&)>& edit);
// The user's own places for the run under test (HOME, XDG_STATE_HOME),
// set for the test's life and put back as they were.
class OwnHome {
 public:
  OwnHome(const std::string& home, const std::string& state_home);
  ~OwnHome();
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A stand-in program image of n bytes for in-process tests.
Bytes fake_image(size_t n = 4096);

}  // namespace zelmor::test

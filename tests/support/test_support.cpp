/*
 * Sets up the surroundings a test runs in and builds the bytes it works on. TempDir moves the
 * current directory and OwnHome the environment, both shared by the whole process, so tests that
 * use them cannot overlap in threads, and nested ones must end in reverse order. The container
 * helpers treat a file as image, encoded record and data laid end to end, and find the record by
 * the image's length alone.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zelmor::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the six X's, so the
  // pattern must be a writable string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelmor-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code forms keep a failed cleanup from throwing out of the destructor.
  std::filesystem::current_path(old_cwd_, ec);
  // Files may have been made read-only by a test; give them back their bits first.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    // A directory gets its bits back before the iterator steps into it, since the descent happens
    // only on the next increment.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  // The file was opened at its end, so the position is its size.
  Bytes bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes sample_text(size_t n, uint32_t seed) {
  Bytes out;
  out.reserve(n);
  uint32_t state = seed * 2654435761u + 1;
  size_t column = 0;
  while (out.size() < n) {
    state = state * 1664525u + 1013904223u;
    // The top eight bits are used because the low bits of such a generator repeat after short
    // periods.
    const uint32_t r = state >> 24;
    // A line has at least 21 characters before its end: at column 21, r = 34 breaks it, while r =
    // 27 would add 'b'. With one byte left, the text ends in a lone carriage return.
    if (column > 20 && r % 17 == 0) {
      out.push_back('\r');
      if (out.size() < n) out.push_back('\n');
      column = 0;
    } else {
      out.push_back(static_cast<uint8_t>(r % 7 == 0 ? ' ' : 'a' + r % 26));
      ++column;
    }
  }
  return out;
}

Bytes make_container(const Bytes& image, const file_record_type& record, const Bytes& data) {
  Bytes out = image;
  const RecordBytes encoded = encode_record(record);
  out.insert(out.end(), encoded.begin(), encoded.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void edit_record(const std::string& path, size_t image_size,
                 const std::function<void(file_record_type&)>& edit) {
  Bytes bytes = read_bytes(path);
  const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(image_size);
  RecordBytes record{};
  std::copy_n(at, kRecordSize, record.begin());
  file_record_type entries = decode_record(record);
  edit(entries);
  record = encode_record(entries);
  // The encoded record has a fixed size, so the data behind it keeps its offset.
  std::copy(record.begin(), record.end(), at);
  write_bytes(path, bytes);
}

Bytes fake_image(size_t n) {
  Bytes image(n);
  for (size_t i = 0; i < n; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  return image;
}

OwnHome::OwnHome(const std::string& home, const std::string& state_home) {
  for (const char* name : {"HOME", "XDG_STATE_HOME"}) {
    const char* value = std::getenv(name);
    // nullopt keeps an unset variable apart from one set to an empty string, so the destructor can
    // restore either.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  setenv("HOME", home.c_str(), 1);
  if (state_home.empty()) {
    unsetenv("XDG_STATE_HOME");
  } else {
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  }
}

OwnHome::~OwnHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace zelmor::test

// Block loading; see block_loader.h.
#include "text/block_loader.h"

#include <algorithm>

#include "platform/files/io_result.h"

namespace zelmor {

BlockLoader::BlockLoader(TextSource& source, std::span<uint8_t> buffer, int32_t textfile_size)
    : source_(source), buffer_(buffer), file_size_(textfile_size) {}

int16_t BlockLoader::open() {
  if (const int16_t code = source_.open(); code != io::kOk) return code;
  return file_size_ < 0 ? io::kDiskReadError : io::kOk;
}

int16_t BlockLoader::load(uint16_t block) {
  const int64_t start = (static_cast<int64_t>(block) - 1) * kBlockSize;
  const int64_t wanted = std::clamp<int64_t>(file_size_ - start, 0, kBlockSize);
  uint32_t got = 0;
  int16_t code = source_.read_at(start, buffer_.data(), static_cast<uint32_t>(wanted), got);
  if (code == io::kOk && got < wanted) code = io::kDiskReadError;
  if (code != io::kOk) {
    source_.close();
    block_length_ = 0;
    return code;
  }
  block_length_ = got;
  block_end_ = static_cast<int32_t>(start + got);
  block_ = block;
  return io::kOk;
}

int16_t BlockLoader::read_after_block(uint8_t* out, uint32_t count, uint32_t& got) {
  const auto wanted = static_cast<uint32_t>(
      std::clamp<int64_t>(file_size_ - static_cast<int64_t>(block_end_), 0, count));
  int16_t code = source_.read_at(block_end_, out, wanted, got);
  if (code == io::kOk && got < wanted) code = io::kDiskReadError;
  if (code != io::kOk) source_.close();
  return code;
}

}  // namespace zelmor

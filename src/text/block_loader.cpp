// Block loading; see block_loader.h.
#include "text/block_loader.h"

#include <algorithm>

#include "platform/files/io_result.h"

namespace zelmor {

BlockLoader::BlockLoader(TextSource& source, std::span<uint8_t> buffer, int32_t textfile_size)
    : source_(source), buffer_(buffer), SizeOfInputFile(textfile_size) {}

int16_t BlockLoader::open() {
  if (const int16_t code = source_.open(); code != io::kOk) return code;
  return SizeOfInputFile < 0 ? io::kDiskReadError : io::kOk;
}

int16_t BlockLoader::load(uint16_t block) {
  const int64_t start = (static_cast<int64_t>(block) - 1) * kBlockSize;
  const int64_t wanted = std::clamp<int64_t>(SizeOfInputFile - start, 0, kBlockSize);
  uint32_t got = 0;
  int16_t code = source_.read_at(start, buffer_.data(), static_cast<uint32_t>(wanted), got);
  if (code == io::kOk && got < wanted) code = io::kDiskReadError;
  if (code != io::kOk) {
    source_.close();
    TotalNumRead = 0;
    return code;
  }
  TotalNumRead = got;
  bufcounter_accum = static_cast<int32_t>(start + got);
  last_block = block;
  return io::kOk;
}

int16_t BlockLoader::read_after_block(uint8_t* out, uint32_t count, uint32_t& got) {
  const auto wanted = static_cast<uint32_t>(
      std::clamp<int64_t>(SizeOfInputFile - static_cast<int64_t>(bufcounter_accum), 0, count));
  int16_t code = source_.read_at(bufcounter_accum, out, wanted, got);
  if (code == io::kOk && got < wanted) code = io::kDiskReadError;
  if (code != io::kOk) source_.close();
  return code;
}

}  // namespace zelmor

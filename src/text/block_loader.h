// The block loader: the stored file in blocks of 60000 bytes, one at a time
// in the buffer lent by the caller. Block k holds the file's bytes
// (k - 1) * 60000 + 1 .. k * 60000, the last block fewer; the block size
// shapes the pages only where a block ends, and the positions kept in the
// page table are positions inside a block. Any block is one read away, so
// paging back costs the same anywhere in the file.
//
// Only the stored file's own bytes reach the buffer, so nothing of a
// following stored file is ever shown. A negative size, or a read that
// delivers less than the size promises, is a damaged container: disk read
// error, never an endless wait for bytes.
#pragma once

#include <cstdint>
#include <span>

#include "text/text_source.h"

namespace zelmor {

constexpr uint32_t kBlockSize = 60000;

// The byte offset in the file (from 0) of a position (from 1) in a block
// (from 1).
constexpr int64_t text_offset(uint16_t block, int32_t position) {
  return (static_cast<int64_t>(block) - 1) * kBlockSize + position - 1;
}

class BlockLoader {
 public:
  // `buffer` must hold at least kBlockSize bytes.
  BlockLoader(TextSource& source, std::span<uint8_t> buffer, int32_t textfile_size);

  // 0 or the I/O result that ends the viewing.
  [[nodiscard]] int16_t open();
  // Brings block `block` (from 1) into the buffer. On failure the source is
  // closed at once and the block in hand is undefined.
  [[nodiscard]] int16_t load(uint16_t block);
  void close() { source_.close(); }
  // Reads up to `count` bytes that follow the block in hand, as many as the
  // file has, without loading the next block: a character cut by the
  // block's end is completed from them. Fails as load does.
  [[nodiscard]] int16_t read_after_block(uint8_t* out, uint32_t count, uint32_t& got);

  int32_t file_size() const { return SizeOfInputFile; }
  uint16_t block() const { return last_block; }  // 0 before the first load
  // The valid bytes of the block in hand (positions 1..TotalNumRead).
  std::span<const uint8_t> bytes() const { return buffer_.first(TotalNumRead); }
  bool is_last_block() const { return bufcounter_accum == SizeOfInputFile; }

 private:
  TextSource& source_;
  const std::span<uint8_t> buffer_;
  int32_t SizeOfInputFile;
  uint32_t TotalNumRead = 0;
  int32_t bufcounter_accum = 0;  // file bytes up to the end of the block in hand
  uint16_t last_block = 0;
};

}  // namespace zelmor

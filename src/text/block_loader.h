// The block loader: the stored file in blocks of kBlockSize (60000) bytes,
// one at a time in the buffer lent by the caller (the run's CopyBuffer).
// Block k holds the file's bytes (k - 1) * kBlockSize + 1 .. k * kBlockSize,
// the last block fewer; the block size shapes the pages only where a block
// ends, and the positions kept in the page table are positions inside a
// block. Any block is one read away, so paging back costs the same anywhere
// in the file.
//
// Only the stored file's own bytes reach the buffer, so nothing of a
// following stored file is ever shown. A negative size, or a read that
// delivers less than the size promises, is a damaged container: disk read
// error, never an endless wait for bytes.
#pragma once

#include <cstdint>
#include <span>

#include "store/copy_buffer.h"
#include "text/text_source.h"

namespace zelmor {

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

  int32_t file_size() const { return file_size_; }
  uint16_t block() const { return block_; }  // 0 before the first load
  // The valid bytes of the block in hand: position p of the block is bytes()[p - 1].
  std::span<const uint8_t> bytes() const { return buffer_.first(block_length_); }
  bool is_last_block() const { return block_end_ == file_size_; }

 private:
  TextSource& source_;
  const std::span<uint8_t> buffer_;
  int32_t file_size_;
  uint32_t block_length_ = 0;
  int32_t block_end_ = 0;  // file bytes up to the end of the block in hand
  uint16_t block_ = 0;
};

}  // namespace zelmor

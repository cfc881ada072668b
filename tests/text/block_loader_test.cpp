// The block loader on sources in memory: which bytes a block holds, that
// nothing beyond the stored file's size reaches the buffer, and that a
// source delivering less than the size promises ends the viewing.
#include "text/block_loader.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/files/io_result.h"
#include "text/memory_text_source.h"

namespace zelmor {
namespace {

// Byte i is i modulo 256, as uint8_t wraps. Blocks therefore begin with different values unless
// the block size is a multiple of 256, and a load from the wrong offset shows.
std::vector<uint8_t> counting_bytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// Counts closes and can fail its open or its reads.
class ScriptedSource : public TextSource {
 public:
  int16_t open() override { return open_result; }
  int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    // Recorded before the result is looked at, so failed reads are listed too.
    positions.push_back(position);
    got = 0;
    if (read_result != 0) return read_result;
    got = count;
    std::fill(buffer, buffer + count, uint8_t{'x'});
    return 0;
  }
  void close() override { ++closes; }

  int16_t open_result = 0;
  int16_t read_result = 0;
  std::vector<int64_t> positions;
  int closes = 0;
};

TEST(BlockLoader, EachBlockHoldsItsSixtyThousandBytesAndTheLastTheRest) {
  const std::vector<uint8_t> file = counting_bytes(2 * kBlockSize + 5);
  MemoryTextSource source(file);
  std::vector<uint8_t> buffer(kBlockSize);
  BlockLoader blocks(source, buffer, static_cast<int32_t>(file.size()));
  ASSERT_EQ(blocks.open(), 0);
  EXPECT_EQ(blocks.block(), 0);
  // Going back to 1 and then skipping to 3 shows that a load depends on the block number alone,
  // not on where the last read ended.
  for (uint16_t block : {1, 2, 3, 1, 3}) {
    SCOPED_TRACE(block);
    ASSERT_EQ(blocks.load(block), 0);
    EXPECT_EQ(blocks.block(), block);
    const auto first = file.begin() + (block - 1) * static_cast<ptrdiff_t>(kBlockSize);
    const size_t length = block == 3 ? 5 : kBlockSize;
    EXPECT_TRUE(std::equal(blocks.bytes().begin(), blocks.bytes().end(), first, first + length));
    EXPECT_EQ(blocks.bytes().size(), length);
    EXPECT_EQ(blocks.is_last_block(), block == 3);
  }
}

TEST(BlockLoader, BytesBeyondTheSizeNeverReachTheBuffer) {
  std::vector<uint8_t> bytes(kBlockSize + 100, 'n');  // the next stored file
  std::fill(bytes.begin(), bytes.begin() + 7, 'a');
  MemoryTextSource source(bytes);
  std::vector<uint8_t> buffer(kBlockSize, '?');
  BlockLoader blocks(source, buffer, 7);
  ASSERT_EQ(blocks.open(), 0);
  ASSERT_EQ(blocks.load(1), 0);
  EXPECT_EQ(std::vector<uint8_t>(blocks.bytes().begin(), blocks.bytes().end()),
            std::vector<uint8_t>(7, 'a'));
  // The source holds 'n' here, so a surviving '?' shows that the read itself was limited to 7
  // bytes, not just the view returned by bytes().
  EXPECT_EQ(buffer[7], '?');
  EXPECT_TRUE(blocks.is_last_block());
}

TEST(BlockLoader, ASourceShorterThanTheSizeIsADiskReadError) {
  MemoryTextSource source(counting_bytes(kBlockSize + 10));
  std::vector<uint8_t> buffer(kBlockSize);
  // The size promises 11 bytes for the second block and the source has 10. The first block is
  // complete, so it still loads, and the error appears only when the short block is reached.
  BlockLoader blocks(source, buffer, static_cast<int32_t>(kBlockSize + 11));
  ASSERT_EQ(blocks.open(), 0);
  EXPECT_EQ(blocks.load(1), 0);
  EXPECT_EQ(blocks.load(2), io::kDiskReadError);
}

TEST(BlockLoader, ANegativeSizeIsADiskReadErrorOnceTheSourceOpens) {
  ScriptedSource source;
  std::vector<uint8_t> buffer(kBlockSize);
  BlockLoader blocks(source, buffer, -1);
  EXPECT_EQ(blocks.open(), io::kDiskReadError);
  source.open_result = io::kFileNotFound;
  // The source's own failure comes before the check of the size, so its code is the one returned.
  EXPECT_EQ(blocks.open(), io::kFileNotFound);
}

TEST(BlockLoader, AFailedReadClosesTheSourceAtOnce) {
  ScriptedSource source;
  std::vector<uint8_t> buffer(kBlockSize);
  BlockLoader blocks(source, buffer, static_cast<int32_t>(3 * kBlockSize));
  ASSERT_EQ(blocks.open(), 0);
  ASSERT_EQ(blocks.load(2), 0);
  // Any nonzero code will do: the loader must hand it on unchanged.
  source.read_result = 30;
  EXPECT_EQ(blocks.load(3), 30);
  // The loader is still alive here, so the close counted came from the failed load and not from a
  // destructor.
  EXPECT_EQ(source.closes, 1);
  // Block 2 is read at kBlockSize and block 3 at twice that, with one read each: block 1 is not
  // fetched on the way, and the failed read is not tried again.
  EXPECT_EQ(source.positions, (std::vector<int64_t>{kBlockSize, 2 * kBlockSize}));
}

}  // namespace
}  // namespace zelmor

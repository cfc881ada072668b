// What the store's fuzz targets share: the fuzzer's bytes read one field at
// a time (zero past their end, so every input is a whole case), and the one
// way a broken rule is reported (abort: libFuzzer keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zelmor::fuzz {

inline void require(bool holds) {
  if (!holds) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint64_t u16() { return byte() | static_cast<uint64_t>(byte()) << 8; }
  uint64_t u32() { return u16() | u16() << 16; }
  uint64_t u64() { return u32() | u32() << 32; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace zelmor::fuzz

// Zeroed memory taken straight from the system: its pages are neither
// touched nor counted until first used, so a block that a run may never
// need costs it nothing at start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmor {

class ZeroedPages {
 public:
  ZeroedPages() = default;
  ~ZeroedPages() { release(); }
  ZeroedPages(ZeroedPages&& other) noexcept;
  ZeroedPages& operator=(ZeroedPages&& other) noexcept;
  ZeroedPages(const ZeroedPages&) = delete;
  ZeroedPages& operator=(const ZeroedPages&) = delete;

  // Replaces the block by a zeroed one of `size` bytes; throws std::bad_alloc
  // when the system has none.
  void allocate(size_t size);
  void release();
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zelmor

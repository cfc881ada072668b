// One block of kBlockSize bytes: the template's image copy, --cat's print,
// and the reader's and the catalogue search's blocks (text/block_loader.h)
// go through it; imports and exports copy inside the kernel, in units of the
// same size. One is allocated per run, before the container is read, so a
// run short of memory fails before it touches files. Its pages come zeroed
// from the system and are not touched at allocation: a run that copies
// nothing never pays for them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/process/zeroed_pages.h"

namespace zelmor {

// The one block size of the program: the buffer's, the block loader's, and
// the unit of every copy.
constexpr uint32_t kBlockSize = 60000;

class CopyBuffer {
 public:
  // Empty until allocated: a viewer given no buffer reports "not enough memory".
  void allocate() { bytes_.allocate(kBlockSize); }
  bool allocated() const { return bytes_.size() >= kBlockSize; }
  uint8_t* data() { return allocated() ? bytes_.data() : nullptr; }
  std::span<uint8_t> span() { return {data(), allocated() ? kBlockSize : 0}; }

 private:
  ZeroedPages bytes_;
};

}  // namespace zelmor

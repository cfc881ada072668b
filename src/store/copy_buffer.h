// The 60000-byte block of the template's image copy and of the viewer's
// blocks; imports and exports copy inside the kernel, in the same units. One
// is allocated per run, before the container is read, so a run short of
// memory fails before it touches files. Its pages come zeroed from the
// system and are not touched at allocation: a run that copies nothing never
// pays for them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/process/zeroed_pages.h"

namespace zelmor {

constexpr uint32_t kBufferSize = 60000;

class CopyBuffer {
 public:
  // Empty until allocated: a viewer given no buffer reports "not enough memory".
  void allocate() { bytes_.allocate(kBufferSize); }
  bool allocated() const { return bytes_.size() >= kBufferSize; }
  uint8_t* data() { return allocated() ? bytes_.data() : nullptr; }
  std::span<uint8_t> span() { return {data(), allocated() ? kBufferSize : 0}; }

 private:
  ZeroedPages bytes_;
};

}  // namespace zelmor

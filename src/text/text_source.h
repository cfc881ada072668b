// Where the viewer's bytes come from: the stored file seen as a sequence of
// bytes counted from 0. The block loader asks for one block at a time; a
// source may deliver fewer bytes than asked at its end, and the loader
// decides whether that is damage.
#pragma once

#include <cstdint>

namespace zelmor {

class TextSource {
 public:
  virtual ~TextSource() = default;

  // Makes the bytes readable: 0 or the I/O result of the failure.
  [[nodiscard]] virtual int16_t open() = 0;
  // Reads up to `count` bytes from `position` into `buffer`; `got` receives
  // the number delivered. 0 or the I/O result of the failure.
  [[nodiscard]] virtual int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                        uint32_t& got) = 0;
  // Harmless when never opened or closed already.
  virtual void close() = 0;
};

}  // namespace zelmor

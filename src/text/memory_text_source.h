// A stored file held in memory: what tests and the fuzz target show. Reading
// past its end delivers fewer bytes, as the container's end does.
#pragma once

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "text/text_source.h"

namespace zelmor {

class MemoryTextSource final : public TextSource {
 public:
  explicit MemoryTextSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  [[nodiscard]] int16_t open() override { return 0; }
  [[nodiscard]] int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                uint32_t& got) override {
    const auto size = static_cast<int64_t>(bytes_.size());
    const int64_t from = std::clamp<int64_t>(position, 0, size);
    got = static_cast<uint32_t>(std::min<int64_t>(count, size - from));
    if (got > 0) std::memcpy(buffer, bytes_.data() + from, got);
    return 0;
  }
  void close() override {}

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace zelmor

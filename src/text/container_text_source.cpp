// The container as a text source; see container_text_source.h. A read
// repositions only when it does not follow the previous one, so reading
// forwards is one sequential read per block.
#include "text/container_text_source.h"

#include <algorithm>

#include "platform/files/io_result.h"

namespace zelmor {

ContainerTextSource::ContainerTextSource(const LibraryReader& library, int k)
    : library_(library), span_(library.entry_span(k)) {}

int16_t ContainerTextSource::open() {
  if (!span_.sound()) return span_.io_result();
  if (const int16_t code = library_.open_held(file_, OpenMode::kRead); code != io::kOk) return code;
  if (const int16_t code = file_.Seek(span_.start); code != io::kOk) return code;
  next_position_ = 0;
  return io::kOk;
}

int16_t ContainerTextSource::read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                     uint32_t& got) {
  got = 0;
  count = static_cast<uint32_t>(std::clamp<int64_t>(span_.size - position, 0, count));
  if (position != next_position_) {
    next_position_ = -1;
    if (const int16_t code = file_.Seek(span_.start + position); code != io::kOk) return code;
  }
  const int16_t code = file_.BlockRead(buffer, count, got);
  next_position_ = code == io::kOk ? position + got : -1;
  return code;
}

void ContainerTextSource::close() {
  file_.CloseUnwritten();  // read only; 103 when never opened or closed already
  next_position_ = -1;
}

}  // namespace zelmor

// The container as a text source; see container_text_source.h. A read
// repositions only when it does not follow the previous one, so reading
// forwards is one sequential read per block.
#include "text/container_text_source.h"

#include "platform/files/io_result.h"
#include "store/record.h"

namespace zelmor {

ContainerTextSource::ContainerTextSource(const LibraryReader& library, int32_t textfile_offset)
    : library_(library),
      container_size_(library.size()),
      image_size_(library.image_size()),
      textfile_offset_(textfile_offset) {}

bool ContainerTextSource::damaged_position() const {
  return textfile_offset_ < 0 || data_start() < image_size_ + static_cast<int64_t>(kRecordSize);
}

int16_t ContainerTextSource::open() {
  if (const int16_t code = library_.open_held(file_, OpenMode::kRead); code != io::kOk) return code;
  if (damaged_position()) return io::kDiskReadError;
  if (const int16_t code = file_.Seek(data_start()); code != io::kOk) return code;
  next_position_ = 0;
  return io::kOk;
}

int16_t ContainerTextSource::read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                     uint32_t& got) {
  got = 0;
  if (position != next_position_) {
    next_position_ = -1;
    if (const int16_t code = file_.Seek(data_start() + position); code != io::kOk) return code;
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

// A stored file read from the container through the library's held file,
// opened again for reading only (never by its path), so others can start
// the container meanwhile and a file put at its path is never read. Its
// first byte is at (container size taken with the record - textfile_offset);
// the size is not taken again, so bytes appended later by another run do
// not shift it. An offset that puts the file before the end of the
// directory record is a damaged container: disk read error.
#pragma once

#include <string>

#include "platform/files/dos_file.h"
#include "store/library_reader.h"
#include "text/text_source.h"

namespace zelmor {

class ContainerTextSource final : public TextSource {
 public:
  // `library` has been read and outlives the source.
  ContainerTextSource(const LibraryReader& library, int32_t textfile_offset);

  [[nodiscard]] int16_t open() override;
  [[nodiscard]] int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                uint32_t& got) override;
  void close() override;

 private:
  int64_t data_start() const { return container_size_ - textfile_offset_; }
  bool damaged_position() const;

  const LibraryReader& library_;
  const int64_t container_size_;
  const int64_t image_size_;
  const int32_t textfile_offset_;
  DosFile file_;
  int64_t next_position_ = -1;  // where file_ stands in the stored file; -1 unknown
};

}  // namespace zelmor

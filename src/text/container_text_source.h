// A stored text read from the container through the library's held file,
// opened again for reading only (never by its path), so others can start
// the container meanwhile and a file put at its path is never read. Its
// bytes are where the library's entry_span puts them, taken once when the
// source is made: bytes appended later by another run do not shift it, and
// no read reaches past the span. A damaged span (see entry_span) is a
// damaged container: the open fails with its I/O result, disk read error.
#pragma once

#include <string>

#include "platform/files/dos_file.h"
#include "store/entry_span.h"
#include "store/library_reader.h"
#include "text/text_source.h"

namespace zelmor {

class ContainerTextSource final : public TextSource {
 public:
  // Entry k of `library`, which has been read and outlives the source.
  ContainerTextSource(const LibraryReader& library, int k);

  [[nodiscard]] int16_t open() override;
  [[nodiscard]] int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count,
                                uint32_t& got) override;
  void close() override;

 private:
  const LibraryReader& library_;
  const EntrySpan span_;
  DosFile file_;
  int64_t next_position_ = -1;  // where file_ stands in the stored text; -1 unknown
};

}  // namespace zelmor

// The block loader: the viewer's own handle on the container and the
// 60000-byte blocks of the stored file in buf. Block k holds the file's
// bytes (k - 1) * 60000 + 1 .. k * 60000. Any block is one positioned read
// away, so paging back costs the same anywhere in the file.
//
// The stored file starts at (container size taken with the record -
// textfile_offset); the size is not taken again, so bytes appended later by
// another run do not shift it. A record that puts the file outside the
// stored data, or a read that delivers less than the record promises, is a
// damaged container: disk read error, never an endless wait for bytes.
#include <algorithm>

#include "platform/io_result.h"
#include "viewer/viewing.h"

namespace zelmor {

namespace {

int64_t block_start(uint16_t block) {
  return (static_cast<int64_t>(block) - 1) * kBufferSize;
}

}  // namespace

void Viewing::fail_with(int16_t code) {
  Iocode = code;
  the_error = true;
  read_quit_flag = true;
}

bool Viewing::damaged_position() const {
  const int64_t first_byte = container_size - textfile_offset;
  return textfile_size < 0 || textfile_offset < 0 ||
         first_byte < magic_production_exe_size + static_cast<int64_t>(kRecordSize);
}

void Viewing::Openfile() {
  SizeOfInputFile = -1;
  read_quit_flag = false;
  FromF.Assign(exe_name);
  Iocode = FromF.Reset();
  if (Iocode != io::kOk) return fail_with(Iocode);
  if (damaged_position()) return fail_with(io::kDiskReadError);
  Iocode = FromF.Seek(container_size - textfile_offset);
  if (Iocode != io::kOk) return fail_with(Iocode);
  SizeOfInputFile = textfile_size;
}

// Reads only the stored file's own bytes, so nothing of a following stored
// file ever reaches buf.
void Viewing::LoadFile(uint16_t& this_block, uint16_t& prev_block) {
  const int64_t start = block_start(this_block);
  if (this_block != prev_block + 1) {
    Iocode = FromF.Seek(container_size - textfile_offset + start);
    if (Iocode != io::kOk) return fail_with(Iocode);
  }
  const int64_t wanted = std::clamp<int64_t>(textfile_size - start, 0, kBufferSize);
  TotalNumRead = 0;
  NumRead = 0;
  Iocode = FromF.BlockRead(buf, static_cast<uint32_t>(wanted), NumRead);
  if (Iocode == io::kOk && NumRead < wanted) Iocode = io::kDiskReadError;
  if (Iocode != io::kOk) {
    fail_with(Iocode);
    dummyiocode = FromF.Close();
    return;
  }
  TotalNumRead = static_cast<int32_t>(NumRead);
  bufcounter_accum = static_cast<int32_t>(start + TotalNumRead);
  prev_block = this_block;
}

}  // namespace zelmor

// The directory record and the container's size, taken together under the
// shared lock through a read-only binding: what a run that only reads (a
// listing, printing a stored text) needs. It never writes, so it works on a
// container without write permission, and it ends no run: every failure is
// returned as the I/O result of the step that failed.
#pragma once

#include <cstdint>
#include <string>

#include "store/record.h"

namespace zelmor {

struct RecordSnapshot {
  file_record_type file_record = blank_record();
  int16_t no_files = 0;
  int64_t container_size = 0;
  int64_t image_size = 0;

  // Position of stored file k's first byte in the container.
  int64_t data_start(int k) const { return container_size - file_record[k].offset; }
  // Entry k's bytes lie behind the program image and the record, within the
  // container, and its size is not negative: anything else is damage.
  bool in_range(int k) const {
    const int64_t start = data_start(k);
    const int64_t size = file_record[k].size;
    return start >= image_size + static_cast<int64_t>(kRecordSize) && size >= 0 &&
           start + size <= container_size;
  }
};

// 0 on success; otherwise the failed step's I/O result and `snapshot` unchanged.
int16_t read_record_snapshot(const std::string& container_path, int64_t image_size,
                             RecordSnapshot& snapshot);

}  // namespace zelmor

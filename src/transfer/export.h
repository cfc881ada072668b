// The export: stored entries start_file..end_file back to files of the
// current directory, under their stored names, dates and times.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

void exportit(Console& console, Container& container, CopyBuffer& buffer, int16_t start_file,
              int16_t end_file);

}  // namespace zelmor

// The export: stored entries start_file..end_file back to files of the
// current directory, under their stored names, dates and times.
#pragma once

#include <cstdint>

#include "store/run_context.h"

namespace zelmor {

void exportit(RunContext& ctx, int16_t start_file, int16_t end_file);

}  // namespace zelmor

// The disk-space probe run before a file of known size is written.
#pragma once

#include <cstdint>

#include "store/run_context.h"

namespace zelmor {

// True when the current directory's disk took a scratch file of
// (text_size div 60000 + 1) blocks of 60000 bytes. False with err_msg set to
// 205 (disk full) or 2 (other write failure). Ends the run with 2 when no
// probe file can be created.
bool checkdiskfree(RunContext& ctx, int32_t text_size);

// The same probe for a caller that must write its record before the run
// ends: a probe file that cannot be created comes back as false with
// err_msg 2 instead of ending the run.
bool probe_disk_space(RunContext& ctx, int32_t text_size);

}  // namespace zelmor

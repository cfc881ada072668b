// The import: appends every acceptable file matching the request(s) to the
// container and enters it in the record.
#pragma once

#include "store/run_context.h"

namespace zelmor {

void makeit(RunContext& ctx);

}  // namespace zelmor

// The "template" mode: ZELMOR.EXE, an empty container, in the current directory.
#pragma once

#include "store/run_context.h"

namespace zelmor {

void create_template(RunContext& ctx);

}  // namespace zelmor

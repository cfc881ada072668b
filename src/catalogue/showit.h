// The catalogue screen in view mode (no parameter) or export mode ("export").
// It never returns: every way out ends the run.
#pragma once

#include "store/run_context.h"

namespace zelmor {

[[noreturn]] void showit(RunContext& ctx);

}  // namespace zelmor

// The catalogue screen in view mode (no parameter) or export mode ("export").
// It never returns: every way out ends the run.
#pragma once

#include "platform/console/console.h"
#include "store/command_line.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {

// The code pending while the catalogue runs, which stands when it ends the
// run without naming one (Escape, a signal): "no files found" for an empty
// container.
inline ExitCode catalogue_pending_code(const Container& container) {
  return container.no_files == 0 ? ExitCode::kNoFiles : ExitCode::kNone;
}

[[noreturn]] void showit(Console& console, Container& container, CopyBuffer& buffer,
                         const CommandLine& command_line);

}  // namespace zelmor

// The catalogue screen in view mode (no parameter) or export mode ("export").
// It never returns: every way out ends the run.
#pragma once

#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"
#include "transfer/export.h"

namespace zelmor {

// The code pending while the catalogue runs, which stands when it ends the
// run without naming one (Escape, a signal): "no files found" for an empty
// container.
inline ExitCode catalogue_pending_code(const Container& container) {
  return container.file_count == 0 ? ExitCode::kNoFiles : ExitCode::kNone;
}

// What the command line asked of the catalogue.
struct CatalogueRequest {
  bool export_mode = false;           // "export": the prompt, and Enter exports
  bool descriptions_editable = true;  // a run started without parameters
  ExportOptions export_options;
};

[[noreturn]] void showit(Console& console, Container& container, CopyBuffer& buffer,
                         const CatalogueRequest& request);

}  // namespace zelmor

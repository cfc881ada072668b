// The catalogue screen in view mode (no parameter) or export mode ("export").
// Leaving it (Escape, q, the last entry removed, the end of an export of all
// entries, an empty library's notice) returns to the shell; only a signal or
// a failure it cannot go on from ends the run from inside (RunEnded).
#pragma once

#include <optional>
#include <string>

#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"
#include "transfer/closing_pause.h"
#include "transfer/export.h"

namespace zelmor {

// The code pending while the catalogue runs, which stands when it ends the
// run without naming one (Escape, a signal): "no files found" for an empty
// container.
inline ExitCode catalogue_pending_code(const Container& container) {
  return container.count() == 0 ? ExitCode::kNoFiles : ExitCode::kNone;
}

// What the command line asked of the catalogue.
struct CatalogueRequest {
  bool export_mode = false;           // "export": the prompt, and Enter exports
  bool descriptions_editable = true;  // a run started without parameters
  ExportOptions export_options;
  // export --all: every entry is exported without the question, and the
  // catalogue is left, as after a yes.
  bool export_all = false;
  ClosingPause closing = ClosingPause::kKeyPrompt;  // after an export of every entry
  // FILE of -f FILE as given, shown on row 2; empty for the running library.
  std::string library_name;
};

// How the catalogue was left: the code the run ends with when leaving names
// one (changes that could not be saved) and the failure behind it; none when
// the pending code stands.
struct [[nodiscard]] CatalogueLeave {
  std::optional<ExitCode> code;
  FailureReason why;
};

// A mode's entry: a signal or a failure inside (a record write, a viewing)
// still ends the run (RunEnded).
CatalogueLeave show_catalogue(Console& console, Container& container, CopyBuffer& buffer,
                              const CatalogueRequest& request);

}  // namespace zelmor

// The modes that run on the full screen: the catalogue (with its reader),
// the export, the imports and the template. Their lines for standard error
// wait in the container's notices until the terminal is given back.
#include "catalogue/show_catalogue.h"
#include "platform/files/failure_reason.h"
#include "platform/files/system.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "store/blank_container.h"
#include "transfer/export.h"
#include "transfer/import.h"
#include "transfer/library_print.h"

namespace zelmor {
namespace {

constexpr const char* kFirstSteps =
    "This library is empty and not yours to write. To start one of your own:\n"
    "  zelmor template mylib && ./mylib *.txt\n"
    "Then run ./mylib to read them. zelmor --help lists everything it does.\n";

// The catalogue until it is left: a code it names on leaving replaces the
// pending one.
void show(RunState& run, const CatalogueRequest& request) {
  Container& container = *run.container;
  if (const ExitCode code = catalogue_pending_code(container); code != ExitCode::kNone) {
    run.pending = code;
  }
  const CatalogueLeave left = show_catalogue(*run.console, container, run.buffer, request);
  if (!left.code) return;
  run.pending = *left.code;
  run.end_reason = left.why.describe();
}

// The entries the request names, exported one by one without the prompt;
// a name no entry has is named on standard error and the rest still go.
void export_named(RunState& run) {
  Container& container = *run.container;
  std::vector<int> picked;
  for (const std::string& name : run.request.operands) {
    const int k = find_entry(container.entries(), name);
    if (k == 0) {
      container.notices().add("zelmor: " + name + ": no such entry");
      run.failed = true;
      continue;
    }
    picked.push_back(k);
  }
  for (const int k : picked) {
    export_entries(*run.console, container, static_cast<int16_t>(k), static_cast<int16_t>(k),
                   run.request.export_options);
  }
}

// --into: the export's rules (a plain name of the current directory, never
// the container itself) then hold in that directory as they do here.
void enter_export_directory_or_end_run(const std::string& directory) {
  if (directory.empty()) return;
  if (const int error = change_directory(directory)) {
    end_run(ExitCode::kWriteError, FailureReason{directory, error});
  }
}

void import(RunState& run, ImportMode mode) {
  import_files(*run.console, *run.container, run.request.operands, run.pending, mode,
               run.request.closing);
}

}  // namespace

void run_catalogue(RunState& run) {
  // An installed library is blank and not the user's to write: point the
  // way rather than show an empty catalogue.
  const Container& container = *run.container;
  if (run.request.no_parameters && container.count() == 0 && !container.writable() &&
      !container.opened_as_data()) {
    run.guide = kFirstSteps;
    run.pending = ExitCode::kNoFiles;
    return;
  }
  show(run, {.export_mode = false,
             .descriptions_editable = run.request.no_parameters,
             .export_options = {},
             .library_name = run.request.library_file});
}

void run_export(RunState& run) {
  enter_export_directory_or_end_run(run.request.into);
  if (!run.request.operands.empty()) {
    export_named(run);
    return;
  }
  show(run, {.export_mode = true,
             .descriptions_editable = false,
             .export_options = run.request.export_options,
             .export_all = run.request.export_all,
             .closing = run.request.closing,
             .library_name = run.request.library_file});
}

void run_import(RunState& run) {
  import(run, ImportMode::kAdd);
}

void run_replace(RunState& run) {
  import(run, ImportMode::kReplace);
}

void run_update(RunState& run) {
  import(run, ImportMode::kUpdate);
}

void run_template(RunState& run) {
  const std::vector<std::string>& name = run.request.operands;
  create_template_or_end_run(running_program(run), run.buffer,
                             name.empty() ? std::string(kTemplateName) : name.front());
}

}  // namespace zelmor

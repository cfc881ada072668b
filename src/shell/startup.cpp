// Start-up and the dispatch to the mode the request names. A library runs
// from any directory: nothing it does measures the current directory's
// drive any more (room is reserved in the file being written), so "cannot
// run across drives" (4) is never the end of a run.
#include "shell/startup.h"

#include "catalogue/showit.h"
#include "platform/files/failure_reason.h"
#include "platform/files/system.h"
#include "platform/process/self_image.h"
#include "store/blank_container.h"
#include "store/lock_wait_at_console.h"
#include "transfer/export.h"
#include "transfer/import.h"
#include "transfer/library_print.h"

namespace zelmor {
namespace {

constexpr const char* kFirstSteps =
    "This library is empty and not yours to write. To start one of your own:\n"
    "  zelmor template mylib && ./mylib *.txt\n"
    "Then run ./mylib to read them. zelmor --help lists everything it does.\n";

// The entries the request names, exported one by one without the prompt;
// a name no entry has is named on standard error and the rest still go.
void export_named(RunState& run) {
  Container& container = *run.container;
  std::vector<int> picked;
  for (const std::string& name : run.request.entries) {
    const int k = find_entry(container.entries(), name);
    if (k == 0) {
      container.notices().add("zelmor: " + name + ": no such entry");
      run.entry_missing = true;
      continue;
    }
    picked.push_back(k);
  }
  for (const int k : picked) {
    export_entries(run.console, container, static_cast<int16_t>(k), static_cast<int16_t>(k),
                   run.request.catalogue.export_options);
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

// The catalogue has been left: a code it names replaces the pending one.
void leave_catalogue(RunState& run, const CatalogueLeave& left) {
  if (!left.code) return;
  run.pending = *left.code;
  run.end_reason = left.why.describe();
}

}  // namespace

void housekeeping(RunState& run, const ProgramInputs& inputs) {
  run.console.cursor(false);
  run.pending = ExitCode::kNone;
  run.request = inputs.request;
  // No container to read: the system did not say where this program is.
  if (inputs.exe_path.empty()) end_run(ExitCode::kReadError);

  run.buffer.allocate();
  Container& container = run.container.emplace(inputs.exe_path, inputs.image_size, inputs.started);
  container.set_lock_wait(lock_wait_at_console(run.console, inputs.request.wait_bound));
  // A file one may start but not read has no image size to go by.
  if (inputs.image_size <= 0 ||
      (inputs.verify_image && !holds_program_image(container.path(), inputs.image_size))) {
    const FailureReason why = unreadable_container(container.path());
    if (!why.empty()) end_run(ExitCode::kReadError, why);
    if (inputs.verify_image) end_run(ExitCode::kReadError);
  }
  container.read_or_end_run();
  const bool no_parameters =
      run.request.mode == Mode::kCatalogue && run.request.catalogue.descriptions_editable;
  if (no_parameters && container.count() == 0) {
    run.pending = ExitCode::kNoFiles;
  }
}

void dispatch(RunState& run) {
  Container& container = *run.container;
  switch (run.request.mode) {
    case Mode::kTemplate:
      create_template_or_end_run(container, run.buffer,
                                 run.request.template_name.empty() ? std::string(kTemplateName)
                                                                   : run.request.template_name);
      return;
    case Mode::kCatalogue:
      // An installed library is blank and not the user's to write: point
      // the way rather than show an empty catalogue.
      if (run.request.catalogue.descriptions_editable && container.count() == 0 &&
          !container.writable()) {
        run.guide = kFirstSteps;
        run.pending = ExitCode::kNoFiles;
        return;
      }
      [[fallthrough]];
    case Mode::kExport:
      enter_export_directory_or_end_run(run.request.into);
      if (run.request.mode == Mode::kExport && !run.request.entries.empty()) {
        export_named(run);
        return;
      }
      if (const ExitCode code = catalogue_pending_code(container); code != ExitCode::kNone) {
        run.pending = code;
      }
      leave_catalogue(run, showit(run.console, container, run.buffer, run.request.catalogue));
      return;
    case Mode::kImport:
      import_files(run.console, container, run.request.patterns, run.pending);
      return;
    case Mode::kReplace:
    case Mode::kUpdate:
      import_files(run.console, container, run.request.patterns, run.pending,
                   run.request.mode == Mode::kReplace ? ImportMode::kReplace : ImportMode::kUpdate);
      return;
    default:
      // The options are answered before a run starts.
      return;
  }
}

}  // namespace zelmor

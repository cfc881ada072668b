// The same-drive rule compares the first three characters of both paths in
// DOS form, case ignored; on Linux the drive letter stands for the file
// system, so the container and the current directory must share one.
#include "shell/startup.h"

#include "catalogue/showit.h"
#include "platform/ascii.h"
#include "platform/files/system.h"
#include "platform/process/self_image.h"
#include "store/blank_container.h"
#include "store/lock_wait_at_console.h"
#include "transfer/import.h"

namespace zelmor {
namespace {

bool same_drive(const std::string& exe_dos, const std::string& current_dos) {
  return ascii::lower(exe_dos.substr(0, 3)) == ascii::lower(current_dos.substr(0, 3));
}

}  // namespace

void housekeeping(RunState& run, const ProgramInputs& inputs) {
  run.console.cursor(false);
  run.pending = ExitCode::kNone;
  if ((DosVersion() & 0xFF) < 3) {
    run.console.WriteLn("This program has to be run under DOS Ver. 3.0 or higher");
  }
  run.request = inputs.request;

  if (inputs.exe_path.empty() ||
      !same_drive(dos_form_of_path(inputs.exe_path), current_directory_dos())) {
    end_run(ExitCode::kAcrossDrives);
  }

  run.buffer.allocate();
  Container& container = run.container.emplace(inputs.exe_path, inputs.image_size);
  if (inputs.verify_image && !holds_program_image(container.path(), inputs.image_size)) {
    end_run(ExitCode::kReadError);
  }
  container.read(LockWaitAtConsole(run.console).policy());
  const bool no_parameters =
      run.request.mode == Mode::kCatalogue && run.request.catalogue.descriptions_editable;
  if (no_parameters && container.no_files == 0) {
    run.pending = ExitCode::kNoFiles;
  }
}

void dispatch(RunState& run) {
  Container& container = *run.container;
  switch (run.request.mode) {
    case Mode::kTemplate:
      create_template(container, run.buffer);
      return;
    case Mode::kCatalogue:
    case Mode::kExport:
      if (const ExitCode code = catalogue_pending_code(container); code != ExitCode::kNone) {
        run.pending = code;
      }
      showit(run.console, container, run.buffer, run.request.catalogue);
    case Mode::kImport:
      makeit(run.console, container, run.buffer, run.request.patterns, run.pending);
      return;
    default:
      // The options are answered before a run starts.
      return;
  }
}

}  // namespace zelmor

// A library runs from any directory: nothing it does measures the current
// directory's drive any more (room is reserved in the file being written),
// so "cannot run across drives" (4) is never the end of a run. Every lock
// the run takes waits by the one policy given here. Without a screen the
// wait's notice is said at once on standard error: no screen is shown, so
// the line lands nowhere in the output, and only the interrupt signal or
// --wait's bound ends the wait (standard input may be data).
#include "shell/startup.h"

#include <memory>
#include <optional>

#include "platform/console/shown_text.h"
#include "platform/console/wait_notice.h"
#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"
#include "platform/process/self_image.h"
#include "shell/command_table.h"
#include "store/lock_wait_at_console.h"

namespace zelmor {
namespace {

// The texts a short run in place may read while a writer waits for the
// busy container (2 s): 1.3 s even read cold from a disk of 100 MB/s.
constexpr int64_t kInPlaceTextBytes = 128ll << 20;

// A run that reads large texts (a print, a search) may last; it goes on
// from a private copy, as every run that may last does. A listing reads no
// text, and the full screen moves before its first key.
bool may_last(const Container& container, const Request& request) {
  const Mode mode = request.row->mode;
  if (mode == Mode::kList || mode == Mode::kCatalogue) return false;
  return container.entries().bytes_in_use(container.text_area()) > kInPlaceTextBytes;
}

LockWait run_lock_wait(RunState& run, WaitBound bound) {
  if (run.console) return lock_wait_at_console(*run.console, bound);
  return lock_wait_told_by(
      [&run](std::string_view line) { run.err.say(shown_text(line, ShownCharset::kUtf8)); }, bound);
}

// A long step says what it does where a wait would: on the screen's bottom
// row while it lasts, or as a line on standard error.
StepNotice run_step_notice(RunState& run) {
  if (run.console) {
    auto notice = std::make_shared<std::optional<WaitNotice>>();
    Console& console = *run.console;
    return {[notice, &console](std::string_view line) { notice->emplace(console).show(line); },
            [notice] { notice->reset(); }};
  }
  return {[&run](std::string_view line) { run.err.say(shown_text(line, ShownCharset::kUtf8)); },
          {}};
}

// The library the run works on, bound: FILE of -f FILE, held already, or
// the running container.
Container& bind_library(RunState& run, const ProgramInputs& inputs) {
  if (inputs.library_file) {
    OpenedLibrary& opened = *inputs.library_file;
    return run.container.emplace(std::move(opened.file), opened.look.image_size);
  }
  // No container to read: the system did not say where this program is.
  if (inputs.exe_path.empty()) end_run(ExitCode::kReadError);
  return run.container.emplace(inputs.exe_path, inputs.image_size, inputs.started);
}

// The running container holds this program's image; a library opened as
// data is never compared with it. A run in place holds the very file it
// executes (the reader checks the file it holds is the one started): its
// own image.
void check_running_image_or_end_run(const Container& container, const ProgramInputs& inputs) {
  // A file one may start but not read has no image size to go by.
  const bool own_image = inputs.in_place_until_it_lasts && inputs.started;
  if (inputs.image_size <= 0 || (inputs.verify_image && !own_image &&
                                 !holds_program_image(container.path(), inputs.image_size))) {
    const FailureReason why = unreadable_container(container.path());
    if (!why.empty()) end_run(ExitCode::kReadError, why);
    if (inputs.verify_image) end_run(ExitCode::kReadError);
  }
}

}  // namespace

void housekeeping(RunState& run, const ProgramInputs& inputs) {
  if (run.console) run.console->cursor(false);
  run.pending = ExitCode::kNone;
  run.request = inputs.request;

  Container& container = bind_library(run, inputs);
  run.buffer.allocate();
  container.set_lock_wait(run_lock_wait(run, inputs.request.wait_bound));
  container.set_step_notice(run_step_notice(run));
  container.set_copy_buffer(run.buffer);
  if (!container.opened_as_data()) check_running_image_or_end_run(container, inputs);
  if (inputs.in_place_until_it_lasts) container.run_in_place_until(move_to_private_copy);
  container.read_or_end_run();
  if (inputs.in_place_until_it_lasts && may_last(container, run.request)) move_to_private_copy();
  if (run.request.no_parameters && container.count() == 0) run.pending = ExitCode::kNoFiles;
}

ProgramImage running_program(RunState& run) {
  const Container& container = *run.container;
  if (!container.opened_as_data()) return {container.held(), container.image_size()};
  if (!run.own_image.is_open()) {
    if (const int err = run.own_image.open(kRunningImagePath)) {
      end_run(ExitCode::kReadError, FailureReason{kRunningImagePath, err});
    }
  }
  return {run.own_image, running_image_size()};
}

std::optional<std::string> library_among_operands(const ProgramInputs& inputs) {
  const Request& request = inputs.request;
  if (request.row->operands.kind != OperandKind::kPattern) return std::nullopt;
  const std::optional<FileIdentity> own =
      inputs.library_file ? std::optional(inputs.library_file->file.identity()) : inputs.started;
  for (const std::string& operand : request.operands) {
    if (operand.find_first_of("*?") != std::string::npos) continue;
    const std::string host = DosFile(operand).host_path();
    HeldFile file;
    if (host.empty() || file.open(host) != 0) continue;
    // The library itself is the import's to pass over, as it always has.
    if (own && file.identity().same_file(*own)) continue;
    if (look_at_library(file).is_library()) {
      return operand + ": is a library; open it with zelmor -f " + operand;
    }
  }
  return std::nullopt;
}

}  // namespace zelmor

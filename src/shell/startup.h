// Start-up of a run: console set-up, the same-drive rule, the copy buffer,
// the container binding and its record, and the command line; then the
// dispatch to the mode the first parameter selects.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "store/command_line.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {

struct ProgramInputs {
  std::vector<std::string> params;      // command-line parameters 1..n
  std::string exe_path;                 // the container; empty when the system gave none
  int64_t image_size = 0;               // size of the program image
  bool verify_image = true;             // check that exe_path holds this program
  std::optional<FileIdentity> started;  // the file the user started, when known
  // --wait=SECONDS: the longest wait for another run's lock; none waits on.
  std::optional<std::chrono::milliseconds> wait_bound;
};

// Everything one run owns. Only the shell holds it whole; the modes get the
// parts they use.
struct RunState {
  explicit RunState(Console& console_in) : console(console_in) {}

  Console& console;
  CommandLine command_line;
  std::optional<Container> container;  // bound once the same-drive rule holds
  CopyBuffer buffer;
  // The code the run ends with unless the end names another; read by the
  // exit procedure.
  ExitCode pending = ExitCode::kNone;
};

// The start-up steps up to the dispatch. Ends the run on failure; pends
// "no files found" for a run without parameters on an empty container.
void housekeeping(RunState& run, const ProgramInputs& inputs);

// Runs the mode that the first parameter selects.
void dispatch(RunState& run);

}  // namespace zelmor

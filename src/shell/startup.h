// Start-up of a run: console set-up, the request the command line made, the
// copy buffer, the container binding and its record; then the dispatch to
// the mode the request names.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "shell/request.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {

struct ProgramInputs {
  Request request;                      // the command line, as parse_request read it
  std::string exe_path;                 // the container; empty when the system gave none
  int64_t image_size = 0;               // size of the program image
  bool verify_image = true;             // check that exe_path holds this program
  std::optional<FileIdentity> started;  // the file the user started, when known
};

// Everything one run owns. Only the shell holds it whole; the modes get the
// parts they use.
struct RunState {
  explicit RunState(Console& console_in) : console(console_in) {}

  Console& console;
  Request request;
  std::optional<Container> container;  // bound once the program path is known
  CopyBuffer buffer;
  // The code the run ends with unless the end names another; read by the
  // exit procedure.
  ExitCode pending = ExitCode::kNone;
  // "PATH: reason" of the failure the run ends with; empty when none is known.
  std::string end_reason;
  // An entry named on the command line that the library does not hold: the
  // run ends with status 1 unless a failure names another.
  bool entry_missing = false;
  // Text for standard output before the report (the first steps).
  std::string guide;
};

// The start-up steps up to the dispatch. Ends the run on failure (RunEnded); pends
// "no files found" for a run without parameters on an empty container.
void housekeeping(RunState& run, const ProgramInputs& inputs);

// Runs the mode the request names; its failures end the run (RunEnded), a
// catalogue left returns.
void dispatch(RunState& run);

}  // namespace zelmor

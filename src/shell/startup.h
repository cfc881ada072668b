// Start-up of a run that uses the library: console set-up, the request the
// command line made, the copy buffer, the container binding and its
// record, read as the run waits for another run's lock (on the full screen,
// or on standard error without it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/console/console.h"
#include "shell/option_stderr.h"
#include "shell/request.h"
#include "store/blank_container.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"
#include "store/library_file.h"

namespace zelmor {

struct ProgramInputs {
  Request request;                      // the command line, as parse_request read it
  std::string exe_path;                 // the container; empty when the system gave none
  int64_t image_size = 0;               // size of the program image
  bool verify_image = true;             // check that exe_path holds this program
  std::optional<FileIdentity> started;  // the file the user started, when known
  // Started in place (a short run that only reads, the full screen's first
  // screen): it moves to a private copy of the image when it finds it may
  // last (housekeeping; the full screen before its first key).
  bool in_place_until_it_lasts = false;
  // -f FILE: FILE, held and looked at before the run (open_library_as_data);
  // the run works on it instead of on exe_path.
  std::shared_ptr<OpenedLibrary> library_file;
};

// Everything one run owns, whatever its mode. Only the shell holds it
// whole; the modes get the parts they use.
struct RunState {
  // `console`: the full screen's (or a line terminal's); null for a run
  // without one, which writes on `out` and `err` instead.
  explicit RunState(Console* console_in, std::FILE* out_in = stdout, std::FILE* err_in = stderr)
      : console(console_in), out(out_in), err(err_in) {}
  explicit RunState(Console& console_in) : RunState(&console_in) {}

  Console* console;
  std::FILE* out;
  // The lines of a run without a screen, each said at once.
  OptionStderr err;
  Request request;
  std::optional<Container> container;  // bound once the program path is known
  CopyBuffer buffer;
  // The code the run ends with unless the end names another; read by the
  // exit procedure.
  ExitCode pending = ExitCode::kNone;
  // "PATH: reason" of the failure the run ends with; empty when none is known.
  std::string end_reason;
  // An entry named on the command line not found, or one that could not
  // be read or written: the run ends with status 1 unless a code names
  // another.
  bool failed = false;
  // The status a mode ends with by itself (--grep's, a misuse's), unless a
  // code names another.
  std::optional<int> status;
  // Text for standard output before the report (the first steps).
  std::string guide;
  // The running program's own image, held once a mode copies it (see
  // running_program).
  HeldFile own_image;
};

// The start-up steps of a mode that uses the library. Ends the run on
// failure (RunEnded); pends "no files found" for a run without parameters
// on an empty container.
void housekeeping(RunState& run, const ProgramInputs& inputs);

// The program a template or an upgrade copies: the running library's own
// image, or, on a library opened as data, the running program's (the file
// it runs from), never the library's. Ends the run when it cannot be held.
ProgramImage running_program(RunState& run);

// The line a request is refused with before it runs ("FILE: is a library;
// open it with zelmor -f FILE") when an operand of an import names, without
// wildcards, a library other than the one the run works on; none when it
// names none.
std::optional<std::string> library_among_operands(const ProgramInputs& inputs);

}  // namespace zelmor

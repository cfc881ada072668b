// One run of the program, whatever its mode, from start-up to the status it
// ends with: the mode's row says whether the library is bound and read
// first; the row's function runs the mode; every end of it, normal or not,
// passes through the one exit path (run.cpp) exactly once.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console/terminal.h"
#include "shell/startup.h"

namespace zelmor {

struct [[nodiscard]] RunOutcome {
  // "Zelmor" and the message line, to print after the terminal is restored;
  // empty for a run without a screen, which has said its lines already.
  std::string report;
  // "zelmor: PATH: reason" and a line end when a failure named its file; for
  // standard error, after the report.
  std::string reason_line;
  int status = 0;
  // Further lines for standard error, each with its line end, printed once
  // the terminal is restored and before the reason line.
  std::string notices;
  // Lines for standard output before the report.
  std::string guide;
};

// A run on the full screen (or a line terminal): its lines for standard
// output and standard error are in the outcome, to print once the terminal
// is given back.
RunOutcome run_program(const ProgramInputs& inputs, Terminal& terminal);

// A run without a screen: what it prints goes to `out` and `err` as it
// comes, its ending lines ("zelmor: " and the report line, the reason)
// last; only the status is in the outcome.
RunOutcome run_without_screen(const ProgramInputs& inputs, std::FILE* out = stdout,
                              std::FILE* err = stderr);

}  // namespace zelmor

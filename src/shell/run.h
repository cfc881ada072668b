// One run of the program from start-up to the exit report. Every end of the
// run, normal or not, passes through exit_procedure exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/terminal.h"
#include "shell/startup.h"

namespace zelmor {

struct [[nodiscard]] RunOutcome {
  std::string report;  // "Zelmor" and the message line, to print after the terminal is restored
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

[[nodiscard]] RunOutcome run_program(const ProgramInputs& inputs, Terminal& terminal);

}  // namespace zelmor

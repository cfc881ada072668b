// The exit report: "Zelmor", then at most one line for the pending code;
// and the status a run ends with for that code.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "shell/command_table.h"
#include "store/exit_code.h"

namespace zelmor {

struct ReportRow {
  ExitCode code;
  const char* text;
};

// Every code with a line of its own, in the order the report tests them.
std::span<const ReportRow> report_rows();

// The message line for a pending code; none for kNone and for codes the
// report does not know (6, 100, negative values, ...).
std::optional<std::string> exit_message(ExitCode code);

// The whole report as printed on standard output.
std::string exit_report(ExitCode code);

// The process status: 0 when the report has no message line, else the code
// (255 for codes above 255), so a failure never looks like success.
int exit_status(ExitCode code);

// How a run of a mode ends on a code: its status and its report line (none
// for a code without one). The mode's row may name its own (its endings);
// every other code ends as the report's table says. The one mapping from a
// code to a status, for every mode.
struct RunEnding {
  int status;
  std::optional<std::string> report;
};
RunEnding run_ending(const CommandRow& row, ExitCode code);

}  // namespace zelmor

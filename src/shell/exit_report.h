// The exit report: "Zelmor", then at most one line for the pending code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelmor {

// The message line for a pending code, tested in the report's order; none
// for 0 and for codes no test accepts (6, 100, negative values, ...).
std::optional<std::string> exit_message(int16_t err_msg);

// The whole report as printed on standard output.
std::string exit_report(int16_t err_msg);

// The process status: 0 when the report has no message line, else the code
// (255 for codes above 255), so a failure never looks like success.
int exit_status(int16_t err_msg);

}  // namespace zelmor

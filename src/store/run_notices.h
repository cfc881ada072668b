// Lines a run has to say on standard error ("zelmor: ..."), kept until the
// terminal is given back: written at once they would land in the middle of a
// full-screen page. The shell prints them after restoring the terminal,
// before the exit report.
#pragma once

#include <string>
#include <vector>

namespace zelmor {

void add_notice(std::string line);
// The lines noted so far, in order; none are kept afterwards.
std::vector<std::string> take_notices();

}  // namespace zelmor

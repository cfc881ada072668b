// The modes answered from the command line alone: nothing is opened and
// the image is not copied (see main.cpp).
#include <cstdio>

#include "shell/exit_status.h"
#include "shell/modes.h"
#include "shell/output_check.h"
#include "shell/startup.h"
#include "shell/usage.h"

namespace zelmor {

void run_help(RunState& run) {
  std::fputs(help_text().c_str(), run.out);
  if (!output_reached(run.out, run.err)) run.failed = true;
}

void run_version(RunState& run) {
  std::fprintf(run.out, "Zelmor %s\n", ZELMOR_VERSION);
  if (!output_reached(run.out, run.err)) run.failed = true;
}

void run_misuse(RunState& run) {
  run.err.write(misuse_text(run.request.misused, run.request.hint));
  run.status = kStatusMisused;
}

}  // namespace zelmor

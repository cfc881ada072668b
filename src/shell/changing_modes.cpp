// The modes that change a library without the full screen: --remove,
// --rename, --compact and --upgrade. The library is bound as for every writing run
// (its journal recovered, its write permission decided) and everything is
// said on standard error: the run's notices (an entry not found, a name
// refused, a compaction that would pay) once it ends.
#include "shell/modes.h"
#include "shell/startup.h"
#include "store/compaction.h"
#include "store/upgrade.h"
#include "transfer/tending.h"

namespace zelmor {

void run_remove(RunState& run) {
  Container& container = *run.container;
  if (!remove_entries_or_end_run(container, run.request.operands, container.notices())) {
    run.failed = true;
  }
}

void run_rename(RunState& run) {
  Container& container = *run.container;
  const std::vector<std::string>& names = run.request.operands;
  if (!rename_entry_or_end_run(container, names[0], names[1], container.notices())) {
    run.failed = true;
  }
}

void run_compact(RunState& run) {
  compact_or_end_run(*run.container);
}

void run_upgrade(RunState& run) {
  upgrade_or_end_run(*run.container, running_program(run), run.container->notices());
}

}  // namespace zelmor

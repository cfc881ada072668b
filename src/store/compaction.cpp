// The new container's record differs from the old one in the offsets only:
// entries keep their places, names, descriptions, colours and marks. The
// layout is planned, and the record checked, before the new file is begun.
#include "store/compaction.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/files/file_lock.h"
#include "platform/files/rebuilt_file.h"
#include "store/exit_code.h"
#include "store/text_layout.h"

namespace zelmor {

std::string compaction_path_for(const std::string& container_host_path) {
  const size_t slash = container_host_path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  return container_host_path.substr(0, name_at) + "." + container_host_path.substr(name_at) +
         ".zelmor-compact";
}

void rebuilt_or_end_run(const RebuiltFile& out, int err, std::string_view not_done) {
  if (err == 0) return;
  if (out.owner_refused()) {
    end_the_run(
        code_value(ExitCode::kWriteError),
        out.failed_path() + ": its owner cannot be kept by this user; " + std::string(not_done));
  }
  // A full disk or quota ends as an import's does.
  const bool no_room = err == ENOSPC || err == EDQUOT;
  end_run(no_room ? ExitCode::kInsufficientDiskSpace : ExitCode::kWriteError,
          FailureReason{out.failed_path(), err});
}

void hold_own_rebuild_or_end_run(Container& container, FileLock& lock) {
  lock.release();
  container.hold_own_rebuild_or_end_run(ExitCode::kWriteError);
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
}

void compact_or_end_run(Container& container) {
  if (!container.writable()) end_run(ExitCode::kReadOnlyLibrary, container.read_only_reason());
  FileLock lock;
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
  const std::string& target = container.host_path();
  // Checked before anything is made: a damaged record leaves no trace.
  const CompactionPlan plan = plan_compaction(container.entries(), container.text_area());
  if (!plan.refusal.empty()) {
    end_the_run(code_value(ExitCode::kReadError), target + ": " + plan.refusal + "; not compacted");
  }

  RebuiltFile out;
  const auto require = [&out](int err) { rebuilt_or_end_run(out, err, "not compacted"); };
  require(out.begin(target, compaction_path_for(target), container.held_path()));
  require(out.copy(0, 0, container.image_size()));
  for (const TextMove& move : plan.moves) require(out.copy(move.from, move.to, move.size));
  const RecordBytes bytes = encode_record(plan.entries.record());
  require(out.write_at(container.image_size(), bytes.data(), bytes.size()));
  require(out.finish());
  require(out.replace_target());
  hold_own_rebuild_or_end_run(container, lock);
}

}  // namespace zelmor

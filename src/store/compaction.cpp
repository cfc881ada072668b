// The new container's record differs from the old one in the offsets only:
// entries keep their places, names, descriptions, colours and marks. The
// layout is planned, and the record checked, before the new file is begun.
#include "store/compaction.h"

#include <cerrno>
#include <string>

#include "platform/files/file_lock.h"
#include "platform/files/rebuilt_file.h"
#include "store/exit_code.h"
#include "store/library_extension.h"
#include "store/library_header.h"
#include "store/library_layout.h"
#include "store/text_layout.h"

namespace zelmor {

std::string compaction_path_for(const std::string& container_host_path) {
  const size_t slash = container_host_path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  return container_host_path.substr(0, name_at) + "." + container_host_path.substr(name_at) +
         ".zelmor-compact";
}

namespace {

// The record, the header and the extension of the rebuilt library, which
// lie ahead of its texts.
std::vector<BytesAt> rebuilt_front(int64_t image_size, const CompactionPlan& plan) {
  const RecordBytes record = encode_record(plan.entries.record());
  const uint64_t hash = record_hash64(record);
  const int64_t extension_at = behind_header(image_size);
  const HeaderBytes header =
      encode_header({plan.new_size, extension_at, static_cast<int64_t>(kExtensionSize), hash});
  return {{image_size, {record.begin(), record.end()}},
          {header_position(image_size), {header.begin(), header.end()}},
          {extension_at, encode_extension(plan.entries, plan.new_size, hash)}};
}

}  // namespace

void compact_or_end_run(Container& container) {
  if (!container.writable()) end_run(ExitCode::kReadOnlyLibrary, container.read_only_reason());
  FileLock lock;
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
  const std::string& target = container.host_path();
  // Checked before anything is made: a damaged record leaves no trace.
  const int64_t texts_from =
      behind_header(container.image_size()) + static_cast<int64_t>(kExtensionSize);
  if (const std::string refusal = layout_problem(container.entries(), container.text_area());
      !refusal.empty()) {
    end_the_run(code_value(ExitCode::kReadError), target + ": " + refusal + "; not compacted");
  }
  container.complete_checksums_or_end_run();
  const CompactionPlan plan =
      plan_compaction(container.entries(), container.text_area(), texts_from);

  RebuiltFile out;
  const auto require = [&out](int err) {
    if (err == 0) return;
    if (out.owner_refused()) {
      end_the_run(code_value(ExitCode::kWriteError),
                  out.failed_path() + ": its owner cannot be kept by this user; not compacted");
    }
    // A full disk or quota ends as an import's does.
    const bool no_room = err == ENOSPC || err == EDQUOT;
    end_run(no_room ? ExitCode::kInsufficientDiskSpace : ExitCode::kWriteError,
            FailureReason{out.failed_path(), err});
  };
  require(out.begin(target, compaction_path_for(target), container.held_path()));
  require(out.copy(0, 0, container.image_size()));
  for (const TextMove& move : plan.moves) require(out.copy(move.from, move.to, move.size));
  for (const BytesAt& part : rebuilt_front(container.image_size(), plan)) {
    require(out.write_at(part.position, part.bytes.data(), part.bytes.size()));
  }
  require(out.finish());
  require(out.replace_target());
  // The held file is the old library now: hold the new one and lock it, as
  // the runs waiting on the old one will once this lock is let go.
  lock.release();
  container.hold_own_rebuild_or_end_run(ExitCode::kWriteError);
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
}

}  // namespace zelmor

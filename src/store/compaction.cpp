// The new container's record differs from the old one in the offsets only:
// entries keep their places, names, descriptions, colours and marks. The
// layout is planned, and the record checked, before the new file is begun.
#include "store/compaction.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/disk_sync.h"
#include "platform/files/file_lock.h"
#include "platform/files/host_file.h"
#include "platform/files/rebuilt_file.h"
#include "store/exit_code.h"
#include "store/library_extension.h"
#include "store/library_header.h"
#include "store/library_layout.h"
#include "store/text_layout.h"

namespace zelmor {
namespace {

constexpr const char* kCompactSuffix = ".zelmor-compact";

// The container's directory ("." for a bare name, with its "/" otherwise)
// and its name.
std::pair<std::string, std::string> split_container_path(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

std::string compaction_prefix_for(const std::string& container_host_path) {
  const auto [directory, name] = split_container_path(container_host_path);
  return directory + "." + name + kCompactSuffix + ".";
}

void remove_left_compactions(const std::string& container_host_path) {
  const auto [directory, name] = split_container_path(container_host_path);
  const std::string fixed = "." + name + kCompactSuffix;
  std::vector<std::string> found;
  if (host::names_beginning(directory.empty() ? "." : directory, fixed, found) != 0) return;
  for (const std::string& left : found) {
    if (left == fixed ||
        (left.size() > fixed.size() && left[fixed.size()] == '.' &&
         host::is_unique_suffix(std::string_view(left).substr(fixed.size() + 1)))) {
      static_cast<void>(remove_left_rebuild(directory + left));
    }
  }
}

void lock_for_rebuild_or_end_run(Container& container, FileLock& lock) {
  if (!container.writable()) {
    end_run(container.refusal_code(ExitCode::kReadOnlyLibrary), container.read_only_reason());
  }
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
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

void finish_rebuild_or_end_run(Container& container, RebuiltFile& out, FileLock& lock,
                               std::string_view not_done) {
  const bool synced = disk_sync::wanted();
  rebuilt_or_end_run(out, out.finish(synced), not_done);
  rebuilt_or_end_run(out, out.replace_target(synced), not_done);
  // The held file is the old library now: hold the new one and lock it, as
  // the runs waiting on the old one will once this lock is let go.
  lock.release();
  container.hold_own_rebuild_or_end_run(ExitCode::kWriteError);
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  container.reload_or_end_run();
}

namespace {

// The record, the header and the extension of the rebuilt library, which
// lie ahead of its texts.
std::vector<BytesAt> rebuilt_front(int64_t image_size, const CompactionPlan& plan) {
  const RecordBytes record = encode_record(plan.entries.record());
  const uint64_t hash = record_hash64(record);
  const int64_t extension_at = behind_header(image_size);
  const HeaderBytes header = encode_header(
      {plan.new_size, extension_at, static_cast<int64_t>(kExtensionSize), hash}, image_size);
  return {{image_size, {record.begin(), record.end()}},
          {header_position(image_size), {header.begin(), header.end()}},
          {extension_at, encode_extension(plan.entries, plan.new_size, hash, image_size)}};
}

}  // namespace

void compact_or_end_run(Container& container) {
  FileLock lock;
  lock_for_rebuild_or_end_run(container, lock);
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
  const auto require = [&out](int err) { rebuilt_or_end_run(out, err, "not compacted"); };
  require(out.begin(target, compaction_prefix_for(target), container.held_path()));
  require(out.copy(0, 0, container.image_size()));
  for (const TextMove& move : plan.moves) require(out.copy(move.from, move.to, move.size));
  for (const BytesAt& part : rebuilt_front(container.image_size(), plan)) {
    require(out.write_at(part.position, part.bytes.data(), part.bytes.size()));
  }
  finish_rebuild_or_end_run(container, out, lock, "not compacted");
}

}  // namespace zelmor

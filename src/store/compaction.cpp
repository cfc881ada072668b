// The new container's record differs from the old one in the offsets only:
// entries keep their places, names, descriptions, colours and marks.
#include "store/compaction.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/file_lock.h"
#include "platform/files/host_file.h"
#include "platform/files/rebuilt_file.h"
#include "store/exit_code.h"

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

void compact_or_end_run(Container& container) {
  if (!container.writable()) {
    end_run(container.refusal_code(ExitCode::kReadOnlyLibrary), container.read_only_reason());
  }
  FileLock lock;
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, {}, ExitCode::kWriteError);
  container.reload_or_end_run();

  RebuiltFile out;
  const auto require = [&out](int err) {
    if (err == 0) return;
    if (out.owner_refused()) {
      end_the_run(code_value(ExitCode::kWriteError),
                  out.failed_path() + ": its owner cannot be kept by this user; not compacted");
    }
    end_run(ExitCode::kWriteError, FailureReason{out.failed_path(), err});
  };
  const std::string& target = container.host_path();
  require(out.begin(target, compaction_prefix_for(target), container.held_path()));

  const int64_t texts_at = container.image_size() + static_cast<int64_t>(kRecordSize);
  int64_t live = 0;
  for (int k = 1; k <= container.file_count; ++k) {
    const int64_t start = container.data_start(k), size = container.file_record[k].size;
    if (size < 0 || start < texts_at || start + size > container.size()) {
      // Its bytes cannot be told: moving them would lose them for good.
      end_the_run(code_value(ExitCode::kReadError), target + ": entry " + std::to_string(k) +
                                                        " lies outside the file; not compacted");
    }
    live += size;
  }
  const int64_t new_size = texts_at + live;

  require(out.copy(0, 0, container.image_size()));
  file_record_type record = container.file_record;
  int64_t at = texts_at;
  for (int k = 1; k <= container.file_count; ++k) {
    const Entry& entry = container.file_record[k];
    require(out.copy(container.data_start(k), at, entry.size));
    record[k].offset = static_cast<int32_t>(new_size - at);
    at += entry.size;
  }
  const RecordBytes bytes = encode_record(record);
  require(out.write_at(container.image_size(), bytes.data(), bytes.size()));
  require(out.finish());
  require(out.replace_target());
  // The held file is the old library now: hold the new one and lock it, as
  // the runs waiting on the old one will once this lock is let go.
  lock.release();
  container.hold_own_rebuild_or_end_run(ExitCode::kWriteError);
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, {}, ExitCode::kWriteError);
  container.reload_or_end_run();
}

}  // namespace zelmor

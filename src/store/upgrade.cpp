// The two images are compared byte for byte, through their held files,
// before anything is made: an upgrade to the program a library already
// carries writes nothing.
#include "store/upgrade.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/files/file_lock.h"
#include "platform/files/rebuilt_file.h"
#include "store/compaction.h"
#include "store/exit_code.h"
#include "store/library_layout.h"

namespace zelmor {
namespace {

constexpr size_t kCompareBlock = 1 << 20;

// Whether the library's image is `program`'s, byte for byte. Ends the run
// when either cannot be read.
bool carries_program(const Container& container, const ProgramImage& program) {
  if (container.image_size() != program.size) return false;
  const auto ours = std::make_unique_for_overwrite<uint8_t[]>(kCompareBlock);
  const auto theirs = std::make_unique_for_overwrite<uint8_t[]>(kCompareBlock);
  for (int64_t at = 0; at < program.size;) {
    const auto count = static_cast<size_t>(std::min<int64_t>(kCompareBlock, program.size - at));
    if (!container.held().read_at(at, ours.get(), count)) {
      end_the_run(code_value(ExitCode::kReadError),
                  container.host_path() + ": its program image cannot be read");
    }
    if (!program.file.read_at(at, theirs.get(), count)) {
      end_the_run(code_value(ExitCode::kReadError), "this program's own image cannot be read");
    }
    if (!std::equal(ours.get(), ours.get() + count, theirs.get())) return false;
    at += static_cast<int64_t>(count);
  }
  return true;
}

}  // namespace

uint32_t library_format(const LibraryReader& library) {
  const LibraryLayout& layout = library.layout();
  uint32_t format = kNewestLibraryFormat;
  if (layout.header.status == HeaderStatus::kNewer)
    format = std::max(format, layout.header.version);
  if (layout.extension_status == ExtensionStatus::kNewer) {
    format = std::max(format, layout.extension_version);
  }
  return format;
}

void upgrade_or_end_run(Container& container, const ProgramImage& program, Notices& notices) {
  FileLock lock;
  lock_for_rebuild_or_end_run(container, lock);
  const std::string& target = container.host_path();
  if (const uint32_t format = library_format(container); format > kNewestLibraryFormat) {
    end_the_run(code_value(ExitCode::kWriteError), target + ": made by a newer Zelmor (format " +
                                                       std::to_string(format) + "); not upgraded");
  }
  if (carries_program(container, program)) {
    notices.add("zelmor: " + target + ": already this program");
    return;
  }

  RebuiltFile out;
  const auto require = [&out](int err) { rebuilt_or_end_run(out, err, "not upgraded"); };
  const int64_t behind_image = container.size() - container.image_size();
  require(out.begin(target, compaction_prefix_for(target), container.held_path()));
  require(out.copy_from(program.file.reopen_path(), 0, 0, program.size));
  require(out.copy(container.image_size(), program.size, behind_image));
  finish_rebuild_or_end_run(container, out, lock, "not upgraded");
}

}  // namespace zelmor

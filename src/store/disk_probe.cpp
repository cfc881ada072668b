// The disk-space probe. It proves the room is there by reserving a scratch
// file of whole 60000-byte blocks, one more than the size needs, and
// deleting it again. The scratch file is only ever a file this probe
// created: an existing file of either name is never emptied or removed.
#include "store/disk_probe.h"

#include "platform/files/file_space.h"
#include "platform/files/io_result.h"

namespace zelmor {
namespace {

constexpr const char* kFirstChoice = "chvtxlo.x1r";
constexpr const char* kSecondChoice = "chrqpnv.x2r";

// The first name when it cannot be opened as an existing writable file,
// otherwise the second (the first is left as it was).
void choose_probe_file(DosFile& checkfile) {
  checkfile.Assign(kFirstChoice);
  if (checkfile.Reset() == io::kOk) {
    checkfile.Close();
    checkfile.Assign(kSecondChoice);
  }
}

// Close and erase; their results do not matter to the probe.
void discard(DosFile& checkfile) {
  checkfile.Close();
  checkfile.Erase();
}

}  // namespace

std::optional<ExitCode> probe_disk_space(CopyBuffer& buffer, int32_t text_size) {
  DosFile checkfile;
  choose_probe_file(checkfile);
  if (RewriteNew(checkfile) != io::kOk) return ExitCode::kWriteError;

  const int32_t blocks = text_size / static_cast<int32_t>(kBufferSize) + 1;
  const int16_t io_result = ReserveBlocks(checkfile, buffer.data(), kBufferSize, blocks);
  discard(checkfile);
  if (io_result == io::kOk) return std::nullopt;
  return io_result == io::kDiskWriteError ? ExitCode::kInsufficientDiskSpace
                                          : ExitCode::kWriteError;
}

}  // namespace zelmor

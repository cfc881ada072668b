// The disk-space probe run before a file of known size is written.
#pragma once

#include <cstdint>
#include <optional>

#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {

// Empty when the current directory's disk took a scratch file of
// (text_size div 60000 + 1) blocks of 60000 bytes (written from `buffer`);
// otherwise the code the run is to end with: kInsufficientDiskSpace (disk
// full) or kWriteError (any other write failure, or no probe file could be
// created). The probe never ends the run itself, so a caller that must write
// its record first can do so.
std::optional<ExitCode> probe_disk_space(CopyBuffer& buffer, int32_t text_size);

// The probe for callers with nothing to put right first: ends the run with
// the probe's code when the room is not there.
inline void require_disk_space(CopyBuffer& buffer, int32_t text_size) {
  if (const auto code = probe_disk_space(buffer, text_size)) end_run(*code);
}

}  // namespace zelmor

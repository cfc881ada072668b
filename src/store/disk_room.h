// Room on disk for a file about to be written, reserved in that very file
// before its first byte goes in, so a text is never left half written for
// want of space that could have been known beforehand.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/files/dos_file.h"
#include "store/exit_code.h"

namespace zelmor {

// Empty when `bytes` more bytes behind the end of the open `file` are
// reserved; otherwise the code the run is to end with: kInsufficientDiskSpace
// (the disk or the user's quota is full) or kWriteError (any other failure,
// recorded as the file's last failure). Never ends the run itself, so a
// caller that must write its record first can do so.
[[nodiscard]] std::optional<ExitCode> reserve_disk_room(DosFile& file, int64_t bytes);

// For callers with nothing to put right first: ends the run with that code,
// and the file's reason, when the room is not there.
void reserve_disk_room_or_end_run(DosFile& file, int64_t bytes);

}  // namespace zelmor

/*
 * Maps the I/O result of a reservation to an exit code; the variant that ends the run builds on
 * the returning one, so both judge a failure alike.
 */
#include "store/disk_room.h"

#include "platform/files/io_result.h"

namespace zelmor {

std::optional<ExitCode> reserve_disk_room(DosFile& file, int64_t bytes) {
  const int16_t io_result = file.ReserveRoom(bytes);
  if (io_result == io::kOk) return std::nullopt;
  return io_result == io::kDiskWriteError ? ExitCode::kInsufficientDiskSpace
                                          : ExitCode::kWriteError;
}

void reserve_disk_room_or_end_run(DosFile& file, int64_t bytes) {
  if (const auto code = reserve_disk_room(file, bytes)) end_run(*code, file.last_failure());
}

}  // namespace zelmor

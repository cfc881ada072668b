// I/O result codes as DOS and its run-time library report them. 0 is success.
#pragma once

#include <cstdint>

namespace zelmor::io {

constexpr int16_t kOk = 0;
constexpr int16_t kFileNotFound = 2;
constexpr int16_t kPathNotFound = 3;
constexpr int16_t kTooManyOpenFiles = 4;
constexpr int16_t kAccessDenied = 5;
constexpr int16_t kInvalidHandle = 6;
constexpr int16_t kNotEnoughMemory = 8;
constexpr int16_t kNotSameDevice = 17;
constexpr int16_t kNoMoreFiles = 18;
constexpr int16_t kDiskReadError = 100;
constexpr int16_t kDiskWriteError = 101;  // disk full, or a short write
constexpr int16_t kFileNotAssigned = 102;
constexpr int16_t kFileNotOpen = 103;
constexpr int16_t kWriteProtected = 150;
constexpr int16_t kDriveNotReady = 152;
constexpr int16_t kSeekError = 156;  // a position the file cannot take
constexpr int16_t kGeneralFailure = 162;

// The code for a failed system call's errno. `writing` picks 101 over 100
// for EIO; `parent_missing` turns ENOENT into "path not found".
int16_t from_errno(int err, bool writing = false, bool parent_missing = false);

}  // namespace zelmor::io

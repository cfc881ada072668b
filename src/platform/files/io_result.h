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
constexpr int16_t kFileExists = 80;  // the name is already taken
constexpr int16_t kDiskReadError = 100;
constexpr int16_t kDiskWriteError = 101;  // disk full, or a short write
constexpr int16_t kFileNotAssigned = 102;
constexpr int16_t kFileNotOpen = 103;
constexpr int16_t kWriteProtected = 150;
constexpr int16_t kDriveNotReady = 152;
constexpr int16_t kSeekError = 156;  // a position the file cannot take
constexpr int16_t kGeneralFailure = 162;

// Not a DOS code: a wait for another run's lock that the user ended
// (FileLock). Outside the range DOS and its run-time library use, so it is
// never taken for a disk fault.
constexpr int16_t kWaitAbandoned = 1000;
// Not a DOS code either: a wait for another run's lock that reached the
// bound the user gave it (--wait=SECONDS).
constexpr int16_t kWaitTimedOut = 1001;
// Not a DOS code: a symbolic link that a pattern found where another user
// could have put it, which is not followed (DosFile::ResetSource).
constexpr int16_t kUntrustedLink = 1002;

// The code for a failed system call's errno. `writing` picks 101 over 100
// for EIO; `parent_missing` turns ENOENT into "path not found".
int16_t from_errno(int err, bool writing = false, bool parent_missing = false);

// The errno closest to a code that did not come from a system call (a
// name that resolves to nothing, an injected fault, a short transfer), so
// every failure has a reason to show. 0 for kOk.
int to_errno(int16_t code);

}  // namespace zelmor::io

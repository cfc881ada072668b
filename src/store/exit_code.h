// The codes a run can end with, and the one way to end a run with one
// (end_run, ok_or_end_run: RunEnded, see platform/process/run_end.h).
// A code's report line and process status live in the shell's report table;
// everything below the shell names codes only through this enum.
//
// Codes above 100 (other than 205) stand for a DOS error met while showing a
// stored file: 100 + the I/O result.
#pragma once

#include <cstdint>

#include "platform/files/failure_reason.h"
#include "platform/process/run_end.h"

namespace zelmor {

enum class [[nodiscard]] ExitCode : int16_t{
    kNone = 0,
    kReadError = 1,
    kWriteError = 2,
    kNoFiles = 3,
    kAcrossDrives = 4,  // kept in the table; no run ends with it (a library runs anywhere)
    kExeDamaged = 5,
    kReadOnlyUnsaved = 7,  // changes made in the session could not be written
    kReadOnlyLibrary = 8,  // an import into a container this user cannot write
    kTemplateExists = 20,
    kWaitTimedOut = 75,  // the lock did not come within --wait (sysexits' EX_TEMPFAIL)
    kFilesFull = 50,
    kInternalFile = 90,
    kInsufficientDiskSpace = 205,
};

constexpr ExitCode display_dos_error(int16_t io_result) {
  return static_cast<ExitCode>(static_cast<int16_t>(100 + io_result));
}

constexpr int16_t code_value(ExitCode code) {
  return static_cast<int16_t>(code);
}

// Ends the run from any depth with `code` as the pending code.
[[noreturn]] inline void end_run(ExitCode code) {
  end_the_run(code_value(code));
}

// The same, naming the file and the system's reason for the report's line
// on standard error.
[[noreturn]] inline void end_run(ExitCode code, const FailureReason& why) {
  end_the_run(code_value(code), why.describe());
}

// A failed I/O result (anything but 0) ends the run with `code`.
inline void ok_or_end_run(int16_t io_result, ExitCode code) {
  if (io_result != 0) end_run(code);
}

// The same, with the failure `why` holds once the operation has failed (a
// binding's last_failure()).
inline void ok_or_end_run(int16_t io_result, ExitCode code, const FailureReason& why) {
  if (io_result != 0) end_run(code, why);
}

}  // namespace zelmor

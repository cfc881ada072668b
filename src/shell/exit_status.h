// The process statuses, by name. The modes that answer without the full
// screen (the options, an export of named entries) end with these; the
// full-screen runs end with their report code's status (exit_report.h),
// which these never contradict: "no files found" and "gave up waiting" are
// the same numbers either way. The command table's status rows, the manual
// and the code all name them from here.
#pragma once

#include "store/exit_code.h"

namespace zelmor {

inline constexpr int kStatusDone = 0;  // listed, printed, found, done
// An entry not found, a new name refused, a read or write error of an option.
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusNoFiles = code_value(ExitCode::kNoFiles);
inline constexpr int kStatusReadError = code_value(ExitCode::kReadError);
inline constexpr int kStatusWaitTimedOut = code_value(ExitCode::kWaitTimedOut);

// --grep ends as grep(1) does.
inline constexpr int kStatusGrepFound = 0;
inline constexpr int kStatusGrepNoLine = 1;
inline constexpr int kStatusGrepUnreadable = 2;

// A misused option or a parameter its mode does not take (sysexits'
// EX_USAGE: 2 is "file write error").
inline constexpr int kStatusMisused = 64;

// The largest status a process can end with; a larger code ends with it.
inline constexpr int kLargestStatus = 255;

// A run that a signal ended says so as a shell would for a process the
// signal killed.
constexpr int signal_status(int signal) {
  return 128 + signal;
}

}  // namespace zelmor

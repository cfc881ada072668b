// How the options (--list, --cat, --grep, and --remove, --rename, --compact)
// reach the library: through the one library reader, as every run reads it
// (held file, shared lock, journal), waiting in line mode for every lock
// they take. No full screen is set up, so the wait's notice goes to standard
// error after half a second, and Ctrl-C (SIGINT, as standard input may be
// data) or the bound of --wait=SECONDS ends the wait.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/held_file.h"
#include "shell/option_stderr.h"
#include "store/library_reader.h"

namespace zelmor {

struct OptionLibrary {
  std::string path;
  int64_t image_size = 0;
  std::optional<FileIdentity> started;  // the file the user started
  // --wait=SECONDS; none waits until the lock comes.
  std::optional<std::chrono::milliseconds> wait_bound;
};

// Gives `reader` the run's wait (a long one told on `err`, which outlives
// the reader's use, and the bound) and reads it for an option. 0 when it was
// read; else the run's end code (kReadError, kWaitTimedOut, ...) with its
// reason line and the reader's notices already on `err`.
[[nodiscard]] int read_for_option(LibraryReader& reader, const OptionLibrary& library,
                                  OptionStderr& err);

}  // namespace zelmor

// The command line's options: a first parameter that starts with "-" is an
// option, never an import pattern, and is answered without the full-screen
// console. --list, --cat and --grep only read the container; --remove,
// --rename and --compact change it (see tend_option.h); --replace and
// --update are imports and run as one.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/exit_status.h"
#include "shell/option_library.h"
#include "shell/request.h"
#include "transfer/library_print.h"

namespace zelmor {

// Runs --list or --cat on the library; writes to standard output and
// standard error and returns the exit status (exit_status.h: kStatusDone,
// kStatusFailed, also when standard output did not take it all,
// kStatusNoFiles for the --list of an empty library, kStatusWaitTimedOut
// when the wait for the lock reached --wait's bound).
[[nodiscard]] int run_library_option(const Request& request, const OptionLibrary& library);

// Runs --grep TEXT on the library (transfer/library_grep.h): kStatusGrepFound
// when some line holds TEXT, kStatusGrepNoLine when none does,
// kStatusGrepUnreadable when the library or a text cannot be read or `out`
// did not take the lines,
// kStatusWaitTimedOut when the wait for the lock reached --wait's bound.
[[nodiscard]] int run_grep_option(const OptionLibrary& library, std::string_view text,
                                  std::FILE* out, std::FILE* err);

}  // namespace zelmor

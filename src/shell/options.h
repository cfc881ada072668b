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

#include "shell/option_library.h"
#include "shell/request.h"
#include "transfer/library_print.h"

namespace zelmor {

// Exit statuses of --list and --cat (the --list of an empty library ends
// with the "no files found" code, 3).
constexpr int kStatusListed = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusNoFiles = 3;

// Runs --list or --cat on the library; writes to standard output and
// standard error and returns the exit status (75 when the wait for the lock
// reached --wait's bound).
[[nodiscard]] int run_library_option(const Request& request, const OptionLibrary& library);

// Runs --grep TEXT on the library (transfer/library_grep.h): 0 when some
// line holds TEXT, 1 when none does, 2 when the library or a text cannot be
// read, 75 when the wait for the lock reached --wait's bound.
[[nodiscard]] int run_grep_option(const OptionLibrary& library, std::string_view text,
                                  std::FILE* out, std::FILE* err);

}  // namespace zelmor

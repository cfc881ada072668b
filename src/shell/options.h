// The command line's options: a first parameter that starts with "-" is an
// option, never an import pattern, and is answered without the full-screen
// console. Every option only reads the container.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/option_library.h"
#include "transfer/library_print.h"

namespace zelmor {

enum class OptionKind {
  kNone,     // the first parameter is no option: a mode word or a pattern
  kHelp,     // -h, --help
  kVersion,  // --version
  kList,     // --list, --list=tsv
  kCat,      // --cat NAME|NUMBER...
  kGrep,     // --grep TEXT
  kMisused,  // an unknown option, or a known one with the wrong parameters
};

struct Option {
  OptionKind kind = OptionKind::kNone;
  ListLayout layout = ListLayout::kColumns;
  std::vector<std::string> names;  // --cat's entries, or --grep's text, as typed
  std::string misused;             // the parameter that was not understood
  // --wait=SECONDS before everything else: the longest wait for another
  // run's lock, for the option and for a run of any mode. `leading` counts
  // the parameters it took; the mode's own parameters follow them.
  std::optional<std::chrono::milliseconds> wait_bound;
  size_t leading = 0;
};

// params: command-line parameters 1..n.
Option parse_option(const std::vector<std::string>& params);

// The --help text.
const char* usage_text();
// The short usage line for a misused option (status 2).
const char* usage_line();

// Exit statuses of --list and --cat (the --list of an empty library ends
// with the "no files found" code, 3).
constexpr int kStatusListed = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusMisused = 2;
constexpr int kStatusNoFiles = 3;

// Runs --list or --cat on the library; writes to standard output and
// standard error and returns the exit status (75 when the wait for the lock
// reached --wait's bound).
int run_library_option(const Option& option, const OptionLibrary& library);

}  // namespace zelmor

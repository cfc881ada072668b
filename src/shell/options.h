// The command line's options: a first parameter that starts with "-" is an
// option, never an import pattern, and is answered without the full-screen
// console. --list, --cat and --grep only read the container; --remove,
// --rename and --compact change it (see tend_option.h); --replace and
// --update are imports and run as one.
#pragma once

#include <string>
#include <vector>

#include "transfer/library_print.h"

namespace zelmor {

enum class OptionKind {
  kNone,     // the first parameter is no option: a mode word or a pattern
  kHelp,     // -h, --help
  kVersion,  // --version
  kList,     // --list, --list=tsv
  kCat,      // --cat NAME|NUMBER...
  kGrep,     // --grep TEXT
  kRemove,   // --remove NAME|NUMBER...
  kRename,   // --rename OLD NEW
  kCompact,  // --compact
  kReplace,  // --replace PATTERN... (an import; run with the console)
  kUpdate,   // --update PATTERN... (an import; run with the console)
  kMisused,  // an unknown option, or a known one with the wrong parameters
};

struct Option {
  OptionKind kind = OptionKind::kNone;
  ListLayout layout = ListLayout::kColumns;
  std::vector<std::string> names;  // the option's parameters as typed
  std::string misused;             // the parameter that was not understood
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

// Runs --list or --cat on the container; writes to standard output and
// standard error and returns the exit status.
int run_library_option(const Option& option, const std::string& container_path, int64_t image_size);

}  // namespace zelmor

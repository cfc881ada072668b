// Every mode and option of the command line, in one table: the words that
// select it, the arguments it takes, what it does and the statuses it ends
// with. The parser (request.cpp), the usage line and --help (usage.cpp), the
// manual page (manual.cpp) and the shell completion's option list all read
// these rows, so none of them can lose a mode the others know.
//
// Adding an option:
//   1. a Mode below, or for an option of a mode (such as export's
//      --long-names) a row in kModeOptions naming that mode;
//   2. its row in kCommands: words, arguments, usage form, summary and, for a
//      mode that answers on its own, its statuses;
//   3. its case in parse_request (request.cpp), which fills the Request.
// The usage line, --help, the manual page and the completion follow by
// themselves; the table test fails until the parser knows every row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/exit_status.h"

namespace zelmor {

enum class Mode : uint8_t {
  kCatalogue,  // no parameters: the catalogue and the reader
  kImport,     // PATTERN...
  kExport,     // export
  kTemplate,   // template
  kList,       // --list, --list=tsv
  kCat,        // --cat NAME|NUMBER...
  kGrep,       // --grep TEXT
  kRemove,     // --remove NAME|NUMBER...
  kRename,     // --rename OLD NEW
  kReplace,    // --replace PATTERN... (an import, run with the console)
  kUpdate,     // --update PATTERN... (the same, newer files only)
  kCompact,    // --compact
  kHelp,       // -h, --help
  kVersion,    // --version
  kMisused,    // no row: a parameter no row accepts, or wrong arguments
};

// One exit status a mode that answers on its own ends with.
struct StatusRow {
  int status;
  const char* meaning;
};

struct CommandRow {
  Mode mode;
  // The words that select the row, separated by ", " ("-h, --help"); empty
  // for the modes selected by what the parameters are not.
  const char* words;
  // What follows the words and the mode's options, in usage notation
  // ("NAME|NUMBER..."); may be empty.
  const char* arguments;
  // The row's words as the usage line shows them, before its options and
  // arguments; empty for a row the one before it already shows
  // ("--list[=tsv]" covers --list=tsv) and for the modes without words.
  const char* usage;
  // What it does, for --help and the manual; "\n" starts a continuation line.
  const char* summary;
  // The statuses of a mode that answers without the full-screen run; the
  // others end with the run's report codes (kRunStatuses in the manual).
  std::span<const StatusRow> statuses;
};

// An option that only a mode takes, after the mode's word.
struct ModeOptionRow {
  Mode mode;
  const char* words;      // "--long-names", or "-n, --no-clobber"
  const char* arguments;  // "DIR" or empty
  const char* summary;
};

inline constexpr StatusRow kListStatuses[] = {
    {kStatusDone, "listed"},
    {kStatusFailed, "a read or write error"},
    {kStatusNoFiles, "the library is empty (\"no files found\" on standard error)"},
};
inline constexpr StatusRow kCatStatuses[] = {
    {kStatusDone, "every entry printed"},
    {kStatusFailed, "an entry not found, or a read or write error"},
};
inline constexpr StatusRow kGrepStatuses[] = {
    {kStatusGrepFound, "some line holds TEXT"},
    {kStatusGrepNoLine, "no line holds TEXT"},
    {kStatusGrepUnreadable,
     "the library or a stored text cannot be read, or standard output cannot be written"},
};

// --remove and --rename; a run that ends on a code (8: this user cannot
// write the library) ends with that code's status.
inline constexpr StatusRow kTendStatuses[] = {
    {kStatusDone, "done"},
    {kStatusFailed, "an entry not found, or a new name refused"},
};
inline constexpr StatusRow kCompactStatuses[] = {
    {kStatusDone, "compacted"},
};
inline constexpr StatusRow kAnswerStatuses[] = {
    {kStatusDone, "shown"},
    {kStatusFailed, "standard output cannot be written"},
};

// Export with entries named on the command line; without, it ends as any
// full-screen run.
inline constexpr StatusRow kExportStatuses[] = {
    {kStatusDone, "with names: every one written or kept"},
    {kStatusFailed,
     "with names: one not found (the others are written), or standard output cannot be written"},
};

// clang-format off
inline constexpr CommandRow kCommands[] = {
    {Mode::kCatalogue, "", "", "",
     "show the catalogue of stored texts and read them", {}},
    {Mode::kImport, "", "PATTERN...", "",
     "store the matching text files (for example *.txt)", {}},
    {Mode::kExport, "export", "[NAME|NUMBER...]", "export",
     "write the stored texts back into this directory (with\n"
     "names or numbers: just those, without asking)", kExportStatuses},
    {Mode::kTemplate, "template", "[NAME]", "template",
     "write ZELMOR.EXE (or NAME), an empty library, into this\ndirectory", {}},
    {Mode::kList, "--list", "", "--list[=tsv]",
     "list the stored texts: number, name, size, date and\ndescription", kListStatuses},
    {Mode::kList, "--list=tsv", "", "",
     "the same, the fields separated by tabs", kListStatuses},
    {Mode::kCat, "--cat", "NAME|NUMBER...", "--cat",
     "print stored texts unchanged (name case ignored)", kCatStatuses},
    {Mode::kGrep, "--grep", "TEXT", "--grep",
     "every line of every stored text holding TEXT (case\nignored), as NAME:LINE:text",
     kGrepStatuses},
    {Mode::kRemove, "--remove", "NAME|NUMBER...", "--remove",
     "take entries out of the library (numbers as listed before)", kTendStatuses},
    {Mode::kRename, "--rename", "OLD NEW", "--rename",
     "give an entry another 8.3 name", kTendStatuses},
    {Mode::kReplace, "--replace", "PATTERN...", "--replace",
     "store files in place of the entries of the same name", {}},
    {Mode::kUpdate, "--update", "PATTERN...", "--update",
     "the same, only for files newer than the stored text", {}},
    {Mode::kCompact, "--compact", "", "--compact",
     "give back the space removed and replaced texts held", kCompactStatuses},
    {Mode::kHelp, "-h, --help", "", "--help", "show this help", kAnswerStatuses},
    {Mode::kVersion, "--version", "", "--version", "show the version", kAnswerStatuses},
};

inline constexpr ModeOptionRow kModeOptions[] = {
    {Mode::kExport, "--long-names", "",
     "under the long names the import kept in their descriptions"},
    {Mode::kExport, "--no-clobber, -n", "",
     "keep a file already on disk instead of replacing it"},
    {Mode::kExport, "--into", "DIR",
     "write into DIR instead of the current directory"},
    {Mode::kExport, "--all, -a", "",
     "write every stored text without asking"},
};
// clang-format on

// An option that stands before the mode and applies to every mode.
struct LeadingOptionRow {
  const char* word;      // as typed, up to its argument: "--wait="
  const char* argument;  // "SECONDS"
  const char* summary;
  int status;  // the status a run ends with when the option decides it; 0 when it decides none
};

// clang-format off
inline constexpr LeadingOptionRow kLeadingOptions[] = {
    {"--wait=", "SECONDS",
     "before any of the above: wait at most SECONDS for another\n"
     "run of this library; the default waits until it is free", kStatusWaitTimedOut},
    {"--no-pause", "",
     "before an import, --replace, --update or export --all:\n"
     "end without \"Press any key\" and its wait", kStatusDone},
};
// clang-format on

// The row a word selects ("--list=tsv", "-h"); none for other words.
const CommandRow* command_row(std::string_view word);
// True when `words` ("-h, --help") holds `word` as one of its words.
bool words_hold(std::string_view words, std::string_view word);

}  // namespace zelmor

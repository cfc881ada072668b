// Every mode and option of the command line, in one table. A mode's row
// carries all there is to know about it: the words that select it, the
// operands it takes, its options, how it runs (with or without the full
// screen), what it does to the library, the function that runs it and the
// statuses it ends with. The parser (request.cpp), the one run path
// (run.cpp), the usage line and --help (usage.cpp), the manual page and the
// shell completion (manual.cpp) all read these rows and nothing else, so
// none of them can lose a mode or an option the others know.
//
// Adding a mode: its Mode, its function in modes.h, and its row in
// kCommands. Adding an option: its function in modes.h and its row, in
// kLeadingOptions (before any mode, for every mode) or in the options of the
// mode that takes it. The parser, the run, the usage line, --help, the
// manual page and the completion follow by themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/exit_status.h"
#include "shell/modes.h"
#include "store/exit_code.h"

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
  kUpgrade,    // --upgrade
  kHelp,       // -h, --help
  kVersion,    // --version
  kMisused,    // kMisuseRow: a parameter no row accepts, or wrong arguments
};

// Where a mode runs.
enum class Setting : uint8_t {
  // Standard output and standard error only, each line said as it comes;
  // a failure ends with "zelmor: " and its report line on standard error.
  kLines,
  // The full screen, then the exit report ("Zelmor" and its line).
  kScreen,
  // The full screen without operands; with them (an export of named
  // entries) only lines, kept in the terminal's scrollback as a command's
  // output is, then the exit report.
  kScreenUnlessOperands,
};

// What a mode does to the library. A mode that uses it runs from a private
// copy of the image (see main.cpp) with the library read first.
enum class LibraryUse : uint8_t {
  kNone,    // never opened: answered from the command line alone
  kReads,   // only read: works on a library this user cannot write
  kWrites,  // changed; a stop signal ends the change in order
};

// What a mode's operands are, for the completion.
enum class OperandKind : uint8_t { kNone, kPattern, kEntry, kText, kFileName };

inline constexpr uint8_t kAnyNumber = UINT8_MAX;

// What follows a mode's words and options.
struct Operands {
  OperandKind kind = OperandKind::kNone;
  uint8_t least = 0;
  uint8_t most = 0;  // kAnyNumber: no limit
  // A check of each operand as typed (`after_end_of_options`: a "--" came
  // before it): none when it is taken, else what was probably meant (may
  // be empty); the request is then a misuse. None: every operand is taken.
  std::optional<std::string> (*refused)(const std::string& operand,
                                        bool after_end_of_options) = nullptr;
};

// One exit status a mode ends with.
struct StatusRow {
  int status;
  const char* meaning;
};

// A code a mode reports otherwise than the exit report's table does: its
// status and its line (none: the table's).
struct CodeEnding {
  ExitCode code;
  int status;
  const char* report;
};

// An option, before the mode (kLeadingOptions) or after the mode's word (a
// row's options). An option with an argument takes it as the next
// parameter, or after "=" on a long word ("--into DIR", "--into=DIR").
struct OptionRow {
  const char* words;     // "--no-clobber, -n"
  const char* argument;  // "DIR"; empty for an option without one
  const char* summary;   // for --help and the manual; "\n" starts a continuation line
  // Puts the option into the request; false refuses its argument (a misuse).
  bool (*apply)(Request& request, std::string_view argument);
  // The statuses a run ends with when the option decides it.
  std::span<const StatusRow> statuses = {};
  bool any_case = false;  // its words match in any letter case
  // It stands for the operands (export --all: every entry), so none may
  // be given with it.
  bool instead_of_operands = false;
};

struct CommandRow {
  Mode mode;
  // The words that select the row, separated by ", " ("-h, --help"); a word
  // without a leading "-" matches in any letter case. Empty for the modes
  // selected by what the parameters are not.
  const char* words;
  Operands operands;
  // The operands in usage notation ("NAME|NUMBER..."); may be empty.
  const char* arguments;
  // The row's words as the usage line shows them, before its options and
  // arguments; empty for a row the one before it already shows
  // ("--list[=tsv]" covers --list=tsv) and for the modes without words.
  const char* usage;
  // What it does, for --help and the manual; "\n" starts a continuation line.
  const char* summary;
  Setting setting;
  LibraryUse library;
  ModeRunner run;
  std::span<const OptionRow> options = {};
  // The statuses of a mode that answers without the exit report, or of one
  // that adds its own to the report's (kRunStatuses in the manual).
  std::span<const StatusRow> statuses = {};
  std::span<const CodeEnding> endings = {};
};

// clang-format off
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
inline constexpr CodeEnding kGrepEndings[] = {
    {ExitCode::kReadError, kStatusGrepUnreadable, nullptr},
};
inline constexpr StatusRow kRemoveStatuses[] = {
    {kStatusDone, "done"},
    {kStatusFailed, "an entry not found (the others are removed)"},
};
inline constexpr StatusRow kRenameStatuses[] = {
    {kStatusDone, "done"},
    {kStatusFailed, "the entry not found, or the new name refused"},
};
inline constexpr StatusRow kCompactStatuses[] = {
    {kStatusDone, "compacted"},
};
inline constexpr StatusRow kUpgradeStatuses[] = {
    {kStatusDone, "upgraded, or it carried this program already"},
};
// --remove, --rename, --compact and --upgrade store no files: code 8's own
// line says what an import could not do.
inline constexpr CodeEnding kChangeEndings[] = {
    {ExitCode::kReadOnlyLibrary, code_value(ExitCode::kReadOnlyLibrary),
     "cannot change the library: library is read-only"},
};
// Export with entries named on the command line; without, it ends as any
// full-screen run.
inline constexpr StatusRow kExportStatuses[] = {
    {kStatusDone, "with names: every one written or kept"},
    {kStatusFailed,
     "with names: one not found (the others are written), or standard output cannot be written"},
};
// --help and --version.
inline constexpr StatusRow kAnswerStatuses[] = {
    {kStatusDone, "shown"},
    {kStatusFailed, "standard output cannot be written"},
};

inline constexpr OptionRow kExportOptions[] = {
    {"--long-names", "", "under the long names the import kept in their descriptions",
     set_long_names, {}, true},
    {"--no-clobber, -n", "", "keep a file already on disk instead of replacing it",
     set_no_clobber},
    {"--into", "DIR", "write into DIR instead of the current directory", set_into},
    {"--all, -a", "", "write every stored text without asking", set_export_all, {}, false, true},
};

inline constexpr StatusRow kWaitStatuses[] = {
    {kStatusWaitTimedOut, "a wait longer than --wait=SECONDS allows"},
};
inline constexpr StatusRow kLibraryFileStatuses[] = {
    {kStatusFailed, "FILE is no library (\"not a Zelmor library\") or cannot be opened"},
};
inline constexpr OptionRow kLeadingOptions[] = {
    {"--library, -f", "FILE",
     "before any of the above: work on the library FILE instead\n"
     "of this one, read as data (its program is never run)", set_library_file,
     kLibraryFileStatuses},
    {"--wait", "SECONDS",
     "before any of the above: wait at most SECONDS for another\n"
     "run of this library; the default waits until it is free", set_wait_bound, kWaitStatuses},
    {"--no-pause", "",
     "end an import, --replace, --update or an export of every\n"
     "text without \"Press any key\" and its wait", set_no_pause},
};

inline constexpr CommandRow kCommands[] = {
    {.mode = Mode::kCatalogue, .words = "", .operands = {}, .arguments = "", .usage = "",
     .summary = "show the catalogue of stored texts and read them",
     .setting = Setting::kScreen, .library = LibraryUse::kWrites, .run = run_catalogue},
    {.mode = Mode::kImport, .words = "",
     .operands = {OperandKind::kPattern, 1, kAnyNumber}, .arguments = "PATTERN...", .usage = "",
     .summary = "store the matching text files (for example *.txt)",
     .setting = Setting::kScreen, .library = LibraryUse::kWrites, .run = run_import},
    {.mode = Mode::kExport, .words = "export",
     .operands = {OperandKind::kEntry, 0, kAnyNumber, refused_exported_entry},
     .arguments = "[NAME|NUMBER...]", .usage = "export",
     .summary = "write the stored texts back into this directory (with\n"
                "names or numbers: just those, without asking)",
     .setting = Setting::kScreenUnlessOperands, .library = LibraryUse::kReads,
     .run = run_export, .options = kExportOptions, .statuses = kExportStatuses},
    {.mode = Mode::kTemplate, .words = "template",
     .operands = {OperandKind::kFileName, 0, 1, refused_file_name}, .arguments = "[NAME]",
     .usage = "template",
     .summary = "write ZELMOR.EXE (or NAME), an empty library, into this\ndirectory",
     .setting = Setting::kScreen, .library = LibraryUse::kReads, .run = run_template},
    {.mode = Mode::kList, .words = "--list", .operands = {}, .arguments = "",
     .usage = "--list[=tsv]",
     .summary = "list the stored texts: number, name, size, date and\ndescription",
     .setting = Setting::kLines, .library = LibraryUse::kReads, .run = run_list,
     .statuses = kListStatuses},
    {.mode = Mode::kList, .words = "--list=tsv", .operands = {}, .arguments = "", .usage = "",
     .summary = "the same, the fields separated by tabs",
     .setting = Setting::kLines, .library = LibraryUse::kReads, .run = run_list_tsv,
     .statuses = kListStatuses},
    {.mode = Mode::kCat, .words = "--cat", .operands = {OperandKind::kEntry, 1, kAnyNumber},
     .arguments = "NAME|NUMBER...", .usage = "--cat",
     .summary = "print stored texts unchanged (name case ignored)",
     .setting = Setting::kLines, .library = LibraryUse::kReads, .run = run_cat,
     .statuses = kCatStatuses},
    {.mode = Mode::kGrep, .words = "--grep", .operands = {OperandKind::kText, 1, 1},
     .arguments = "TEXT", .usage = "--grep",
     .summary = "every line of every stored text holding TEXT (case\nignored), as NAME:LINE:text",
     .setting = Setting::kLines, .library = LibraryUse::kReads, .run = run_grep,
     .statuses = kGrepStatuses, .endings = kGrepEndings},
    {.mode = Mode::kRemove, .words = "--remove",
     .operands = {OperandKind::kEntry, 1, kAnyNumber}, .arguments = "NAME|NUMBER...",
     .usage = "--remove",
     .summary = "take entries out of the library (numbers as listed before)",
     .setting = Setting::kLines, .library = LibraryUse::kWrites, .run = run_remove,
     .statuses = kRemoveStatuses, .endings = kChangeEndings},
    {.mode = Mode::kRename, .words = "--rename", .operands = {OperandKind::kEntry, 2, 2},
     .arguments = "OLD NEW", .usage = "--rename", .summary = "give an entry another 8.3 name",
     .setting = Setting::kLines, .library = LibraryUse::kWrites, .run = run_rename,
     .statuses = kRenameStatuses, .endings = kChangeEndings},
    {.mode = Mode::kReplace, .words = "--replace",
     .operands = {OperandKind::kPattern, 1, kAnyNumber}, .arguments = "PATTERN...",
     .usage = "--replace", .summary = "store files in place of the entries of the same name",
     .setting = Setting::kScreen, .library = LibraryUse::kWrites, .run = run_replace},
    {.mode = Mode::kUpdate, .words = "--update",
     .operands = {OperandKind::kPattern, 1, kAnyNumber}, .arguments = "PATTERN...",
     .usage = "--update", .summary = "the same, only for files newer than the stored text",
     .setting = Setting::kScreen, .library = LibraryUse::kWrites, .run = run_update},
    {.mode = Mode::kCompact, .words = "--compact", .operands = {}, .arguments = "",
     .usage = "--compact", .summary = "give back the space removed and replaced texts held",
     .setting = Setting::kLines, .library = LibraryUse::kWrites, .run = run_compact,
     .statuses = kCompactStatuses, .endings = kChangeEndings},
    {.mode = Mode::kUpgrade, .words = "--upgrade", .operands = {}, .arguments = "",
     .usage = "--upgrade",
     .summary = "with -f FILE: write FILE anew with this program, its\n"
                "record and texts byte for byte",
     .setting = Setting::kLines, .library = LibraryUse::kWrites, .run = run_upgrade,
     .statuses = kUpgradeStatuses, .endings = kChangeEndings},
    {.mode = Mode::kHelp, .words = "-h, --help", .operands = {}, .arguments = "",
     .usage = "--help", .summary = "show this help",
     .setting = Setting::kLines, .library = LibraryUse::kNone, .run = run_help,
     .statuses = kAnswerStatuses},
    {.mode = Mode::kVersion, .words = "--version", .operands = {}, .arguments = "",
     .usage = "--version", .summary = "show the version",
     .setting = Setting::kLines, .library = LibraryUse::kNone, .run = run_version,
     .statuses = kAnswerStatuses},
};

// The row of a request no row takes: the parameter, a hint, the usage line.
inline constexpr CommandRow kMisuseRow = {
    .mode = Mode::kMisused, .words = "", .operands = {}, .arguments = "", .usage = "",
    .summary = "", .setting = Setting::kLines, .library = LibraryUse::kNone,
    .run = run_misuse};
// clang-format on

// The row a word selects ("--list=tsv", "-h", "EXPORT"); none for other words.
const CommandRow* command_row(std::string_view word);
// The first row of a mode.
const CommandRow& mode_row(Mode mode);
// True when `words` ("-h, --help") holds `word` as one of its words.
bool words_hold(std::string_view words, std::string_view word);
// Each of `words` ("-h, --help"), in order.
std::vector<std::string_view> each_word(std::string_view words);

}  // namespace zelmor

// The command line read once, at the start of a run, into what it asks for:
// the row of its mode, the mode's operands and what its options set.
// Nothing below the shell sees the parameters as typed; each mode gets its
// part of the request.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_table.h"
#include "transfer/closing_pause.h"
#include "transfer/export.h"

namespace zelmor {

struct Request {
  const CommandRow* row = &kCommands[0];  // the catalogue's: no parameters
  Mode mode() const { return row->mode; }

  // The operands after the mode's words and options, as typed, in order:
  // patterns, entry names or numbers, the text of --grep, the template's
  // name.
  std::vector<std::string> operands;
  // Nothing but leading options (and "--") was given: the catalogue then
  // edits descriptions, and an empty library pends "no files found".
  bool no_parameters = true;
  // export's options.
  ExportOptions export_options;
  std::string into;  // the directory to write into; empty for the current one
  // export --all: every entry, without the question (and with no names).
  bool export_all = false;
  // --no-pause: an import, or an export of every entry, ends without the key
  // prompt; the other modes never end with one.
  ClosingPause closing = ClosingPause::kKeyPrompt;
  // -f FILE, --library=FILE: the library to work on, as the user named it,
  // read as data; empty for the running library itself.
  std::string library_file;
  // --wait=SECONDS: the longest wait for another run's lock, in every mode;
  // none waits until the lock comes.
  std::optional<std::chrono::milliseconds> wait_bound;

  std::string misused;  // kMisused: the parameter not understood
  std::string hint;     // kMisused: what was probably meant, or empty
};

// params: command-line parameters 1..n, read from the table's rows. Leading
// options come first and apply to whatever follows. Then the mode: a first
// parameter starting with "-" is always an option (a row's word or a
// misuse); a row's word without "-" selects it in any letter case; nothing
// left is the catalogue and anything else an import, every parameter a
// pattern. After the mode's word, a mode with options takes the parameters
// starting with "-" as its options until a "--"; every other parameter is
// an operand, as typed (the first "--" left out). Any parameter the mode
// does not take makes the whole request a misuse: nothing is ever
// silently ignored.
Request parse_request(const std::vector<std::string>& params);

}  // namespace zelmor

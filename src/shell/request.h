// The command line read once, at the start of a run, into what it asks for:
// a mode and that mode's options, patterns or entries. Nothing below the
// shell sees the parameters as typed; each mode gets its part of the request.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/show_catalogue.h"
#include "shell/command_table.h"
#include "transfer/library_print.h"

namespace zelmor {

struct Request {
  Mode mode = Mode::kCatalogue;
  CatalogueRequest catalogue;  // kCatalogue and kExport
  // kImport, kReplace and kUpdate: the requests as typed, in order.
  std::vector<std::string> patterns;
  ListLayout layout = ListLayout::kColumns;  // kList
  // kCat, kRemove, kRename (old and new name), and kExport when it names
  // entries: names or numbers as typed.
  std::vector<std::string> entries;
  std::string into;  // kExport: the directory to write into; empty for the current one
  std::string text;  // kGrep
  // kTemplate: the file to write; empty for ZELMOR.EXE.
  std::string template_name;
  std::string misused;  // kMisused: the parameter not understood
  std::string hint;     // kMisused: what was probably meant, or empty
  // --wait=SECONDS before the mode: the longest wait for another run's
  // lock, in every mode; none waits until the lock comes.
  std::optional<std::chrono::milliseconds> wait_bound;
};

// params: command-line parameters 1..n. A leading --wait=SECONDS applies
// to whatever follows it. The mode words are compared
// ignoring case; a first parameter starting with "-" is always an option,
// "--" ends the options: every parameter after it is a pattern or an
// entry.
Request parse_request(const std::vector<std::string>& params);

}  // namespace zelmor

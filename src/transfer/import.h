// The import: appends every acceptable file matching the request(s) to the
// container and enters it in the record.
#pragma once

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "store/container.h"
#include "store/exit_code.h"
#include "transfer/closing_pause.h"
#include "transfer/import_replace.h"

namespace zelmor {

// requests: the patterns as typed, walked in order. A run that meets "Files full to 100" sets
// `pending` to kFilesFull and goes on to write its record: the run then ends with that code however
// it ends. A request that matches no file, and a file passed over by the exclusion rule, are told
// in the container's notices. `mode` says whether a file replaces the entry of its name (see
// import_replace.h); `closing` whether the run ends with "Press any key to continue...". A
// mode's entry: a failure ends the run (RunEnded), with the record of what was stored written
// first. False when a file was refused because more entries than one answer
// to its name (--replace, --update): the run then ends with status 1.
bool import_files(Console& console, Container& container, const std::vector<std::string>& requests,
                  ExitCode& pending, ImportMode mode = ImportMode::kAdd,
                  ClosingPause closing = ClosingPause::kKeyPrompt);

}  // namespace zelmor

// The export: stored entries start_file..end_file back to files of the
// current directory, under their stored names (or their real names, when
// asked), dates and times; no two entries under one name (export_name.h).
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "store/container.h"

namespace zelmor {

enum class ExportNames {
  kStored,     // the stored 8.3 names
  kLongNames,  // an entry's real name where it is a plain file name, else the stored name
};

// How the entries are written.
struct ExportOptions {
  ExportOptions(ExportNames names_in = ExportNames::kStored, bool keep_existing_in = false)
      : names(names_in), keep_existing(keep_existing_in) {}
  ExportNames names;
  // A file already on disk is kept ("NAME already on disk, kept", and named
  // on standard error) rather than replaced.
  bool keep_existing;
};

// A mode's entry: a failure ends the run (RunEnded) with its code and
// reason, and Escape or Ctrl-C between entries stops it as a signal would.
void export_entries(Console& console, Container& container, int16_t start_file, int16_t end_file,
                    const ExportOptions& options = {});

}  // namespace zelmor

// The export: stored entries start_file..end_file back to files of the
// current directory, under their stored names (or the long names their
// descriptions give back, when asked), dates and times.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

enum class ExportNames {
  kStored,     // the stored 8.3 names
  kLongNames,  // the host name an entry's description gives back, else the stored name
};

// The option that asks for long names, after "export" on the command line.
inline constexpr const char* kLongNamesOption = "--long-names";

void exportit(Console& console, Container& container, CopyBuffer& buffer, int16_t start_file,
              int16_t end_file, ExportNames names = ExportNames::kStored);

}  // namespace zelmor

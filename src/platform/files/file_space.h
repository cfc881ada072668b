// File services beyond the DOS set: giving a created program file its run
// permission, and telling whether two names are one file. (Reserving room
// and copying are DosFile's own: ReserveRoom, CopyTo.)
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/dos_file.h"

namespace zelmor {

// Adds the run permission bits that the process's file-creation mask allows
// to the open file.
[[nodiscard]] int16_t make_executable(DosFile& file);

// True when both host paths name one existing file (links included). A DOS
// name is compared through DosFile::host_path, the file it resolves to.
bool same_host_file(const std::string& a, const std::string& b);

}  // namespace zelmor

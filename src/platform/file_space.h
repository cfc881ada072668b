// File services beyond the DOS set: reserving a file's blocks without
// writing them, creating a file only where none exists, giving a created
// program file its run permission, and telling whether two names are one
// file. All of them work on a DosFile and
// report DOS I/O results; reservation passes through the fault seam as a
// write, so tests can fill the disk at any block.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace zelmor {

// DOS "file exists": the name is already taken.
constexpr int16_t kFileExists = 80;

// Extends the open file by `count` bytes at its current position and moves
// the position behind them. The blocks are reserved with the file system's
// allocation call; where the file system has none, `fill` (count bytes) is
// written instead. Fewer bytes than asked is failure 101, as for a block
// write; `reserved` receives the number that did reach the file.
int16_t BlockReserve(DosFile& file, const uint8_t* fill, uint32_t count,
                     uint32_t* reserved = nullptr);

// Creates the bound file, open for reading and writing, only when no file of
// that name exists (kFileExists otherwise); an existing file is never
// emptied. An open binding is closed first.
int16_t RewriteNew(DosFile& file);

// Adds the run permission bits that the process's file-creation mask allows
// to the open file.
int16_t make_executable(DosFile& file);

// True when both host paths name one existing file (links included).
bool same_host_file(const std::string& a, const std::string& b);

}  // namespace zelmor

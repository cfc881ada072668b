// File services beyond the DOS set: reserving a file's blocks, creating a
// file only where none exists, giving a created program file its run
// permission, and telling whether two names are one file. They report DOS
// I/O results; reservation passes through the fault seam block by block as
// writes, so tests can fill the disk at any block.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/dos_file.h"

namespace zelmor {

// DOS "file exists": the name is already taken.
constexpr int16_t kFileExists = 80;

// Extends the open file by `blocks` blocks of `block_size` bytes at its
// current position and moves the position behind them, as that many block
// writes of `fill` (block_size bytes) would. Large reservations use the
// file system's allocation call where it has one. The first block that
// fails (or is cut short, failure 101) ends the reservation and gives the
// result.
int16_t ReserveBlocks(DosFile& file, const uint8_t* fill, uint32_t block_size, int32_t blocks);

// Creates the bound file, open for reading and writing, only when no file of
// that name exists (kFileExists otherwise); an existing file is never
// emptied. An open binding is closed first.
int16_t RewriteNew(DosFile& file);

// Adds the run permission bits that the process's file-creation mask allows
// to the open file.
int16_t make_executable(DosFile& file);

// True when both host paths name one existing file (links included). A DOS
// name is compared through DosFile::host_path, the file it resolves to.
bool same_host_file(const std::string& a, const std::string& b);

}  // namespace zelmor

// A library's program made new: the file written anew with another program
// image (the running program's, byte for byte) in front of the library's
// own record and everything behind it, as a compaction rebuilds one: a new
// file beside it, synced, given the library's owner, group and mode, and
// renamed over it under the writers' lock; runs that hold the old file go
// on reading it. Only the program changes: the record and every byte behind
// it (texts, their order, names, descriptions, colours, dates, marks, free
// space) are copied as they are. Texts are found by their distance from the
// end, so no offset changes with the image's size.
//
// This is also how a library moves to another machine: an arm64 program
// upgrading an x86-64 library makes an arm64 one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "store/blank_container.h"
#include "store/container.h"
#include "store/library_extension.h"
#include "store/library_header.h"
#include "store/notices.h"

namespace zelmor {

// The newest library format this program writes: its header's and its
// extension's. A library of a newer format is not upgraded: a program that
// cannot read its new parts would copy them as they are behind a program
// that may not keep them true.
inline constexpr uint32_t kNewestLibraryFormat = std::max(kHeaderVersion, kExtensionVersion);
// The format a library is written in: the later of its header's and its
// extension's versions where one is later than this program's, else this
// program's (a library without them included).
uint32_t library_format(const LibraryReader& library);

// Ends the run with kReadOnlyLibrary before touching anything when this
// user cannot write the library; with kWriteError when its format is newer
// than this program's ("LIB: made by a newer Zelmor (format N); not
// upgraded"), when its owner cannot be kept, when the directory cannot be
// written or any step fails (the library untouched). A library that
// carries `program` already is left as it is, and notices say so
// ("LIB: already this program").
void upgrade_or_end_run(Container& container, const ProgramImage& program, Notices& notices);

}  // namespace zelmor

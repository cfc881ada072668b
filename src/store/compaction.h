// Giving back the space of removed and replaced texts. The live texts are
// written, in record order, into a new container beside the old one (the
// same program image, then the record with offsets recomputed); it is
// synced and renamed over the old one while this run holds the writers'
// exclusive lock the whole time, so no other writer's change can be lost
// in between. Stored texts move only here, and only into a new file: runs
// that have the old file open go on reading it unchanged.
//
// A compaction killed at any instant leaves the library as it was, or
// compacted, and at most its new file under a name of the pattern below;
// the next run that holds the writers' lock removes it
// (Container::reload_or_end_run), when it is a regular file of one link
// owned by the user running.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_lock.h"
#include "platform/files/rebuilt_file.h"
#include "store/container.h"

namespace zelmor {

// ".NAME.zelmor-compact." beside a container file named NAME: the new file
// is this followed by six random letters and digits, a fresh name each time,
// so that no file someone put beside the library can stand in its way. Every
// rebuild of a library into a new file (a compaction, an upgrade) is made
// so, and one clean-up finds what a killed one left.
std::string compaction_prefix_for(const std::string& container_host_path);

// Removes what killed compactions left beside the container: files of the
// pattern above, and of the fixed name ".NAME.zelmor-compact" that earlier
// versions used, on remove_left_rebuild's terms. Results are not looked
// at: such a file is no part of the library.
void remove_left_compactions(const std::string& container_host_path);

// The steps every rebuild shares. First a library this user cannot write
// is refused before anything (kReadOnlyLibrary), then the writers' `lock`
// is taken and the library read again. A step's failure `err` (0: none) ends the
// run: an owner this user cannot keep ("...; NOT_DONE"), a full disk as an
// import's, anything else as a write error.
void lock_for_rebuild_or_end_run(Container& container, FileLock& lock);
void rebuilt_or_end_run(const RebuiltFile& out, int err, std::string_view not_done);
// The new file `out`, written whole, given the library's owner and mode,
// synced (unless ZELMOR_SYNC=0) and renamed over the library under the
// writers' `lock`; then the new file held, locked and read, as the runs
// waiting on the old one will once the lock is let go.
void finish_rebuild_or_end_run(Container& container, RebuiltFile& out, FileLock& lock,
                               std::string_view not_done);

// Ends the run with kReadOnlyLibrary before touching anything when this
// user cannot write the library; with kReadError, before anything is made,
// when its record cannot be laid out anew ("LIB: entries 3 and 5 overlap;
// not compacted", see layout_problem); and with kWriteError (the library
// untouched) when the directory cannot be written, the owner cannot be kept
// or any step fails.
void compact_or_end_run(Container& container);

}  // namespace zelmor

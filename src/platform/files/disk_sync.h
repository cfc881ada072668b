// Syncing to the disk, in the order a power cut needs: a change's steps are
// synced one after another so that the disk never holds a later step
// without the earlier ones it relies on. On by default; ZELMOR_SYNC=0 turns
// it off (faster, and unsafe on power loss: what the system had not yet
// written is lost in any order). Every sync first lets a pending signal end
// the run, then asks the fault seam (kSync for a file, kSyncDirectory), and
// is told to the recorder.
//
// A file system that refuses to sync a directory (EINVAL: some network and
// user-space ones) cannot keep a rename or a removal across a power cut; the
// change goes on, and the directory is remembered so the run can say once
// that it is not protected there.
#pragma once

#include <string>
#include <vector>

namespace zelmor::disk_sync {

// Whether this run syncs: unless ZELMOR_SYNC is "0".
bool wanted();

// The file's bytes and size (fdatasync): for a file whose other facts the
// order does not need. Works on a descriptor open for reading, so a library
// is synced without holding it open for writing. 0 or the errno.
[[nodiscard]] int file_data(int fd);
// The file's bytes, size and other facts, its mode among them (fsync).
[[nodiscard]] int whole_file(int fd);
// The entries of `directory` (a rename, a link, a removal in it). 0 also
// when its file system refuses directory syncs, which is then remembered.
[[nodiscard]] int directory(const std::string& directory);

// The directories whose file system refused a sync and have not been taken
// yet; each is given once a run.
std::vector<std::string> take_unprotected_directories();

}  // namespace zelmor::disk_sync

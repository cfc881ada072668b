// A file rebuilt beside itself: a new file is written next to the target,
// from pieces of the target and new bytes, synced (unless told not to), given the target's mode
// and owner, and then renamed over the target in one step. Until that
// rename the target is untouched; after it, the target's name holds the
// new file whole, and runs that had the old one open go on reading it.
//
// Invariants: the new file is always newly created under a fresh random
// name (O_EXCL|O_NOFOLLOW: no existing file or link of its name is ever
// followed or emptied, and a name someone else holds is passed by); it is
// removed on every path but a successful replace, also when the run ends by
// an exception. An owner that cannot be kept, or a directory this user may
// not write, is refused before anything is written. Every step asks the
// fault seam first (fault::Op::kHostCreate, kHostOpen, kKernelCopy,
// kHostWrite, kSync, kRename, kSyncDirectory), so tests reach each failure and count each crash
// point. Bytes come from the target itself, or from one other file named
// for a copy (copy_from), opened read-only for that copy alone.
#pragma once

#include <cstdint>
#include <string>

namespace zelmor {

class RebuiltFile {
 public:
  RebuiltFile() = default;
  ~RebuiltFile();
  RebuiltFile(const RebuiltFile&) = delete;
  RebuiltFile& operator=(const RebuiltFile&) = delete;

  // Opens the target (a host path) for reading, or `source` in its place
  // when given (a path that opens the very file the caller holds), and
  // creates `temp_prefix` followed by six random letters and digits (beside
  // the target) for writing. 0 or the errno of the refusal or failure;
  // failed_path() names the file it concerns.
  [[nodiscard]] int begin(const std::string& target, const std::string& temp_prefix,
                          const std::string& source = {});
  // The new file's path, once begun.
  const std::string& temp_path() const { return temp_; }
  // Copies `count` bytes of the target from `from` to `to` in the new file.
  [[nodiscard]] int copy(int64_t from, int64_t to, int64_t count);
  // The same from another file, `source` (a path that opens it, such as a
  // held file's /proc/self/fd path): a program image put in place of the
  // target's own.
  [[nodiscard]] int copy_from(const std::string& source, int64_t from, int64_t to, int64_t count);
  [[nodiscard]] int write_at(int64_t position, const uint8_t* data, size_t count);
  // The target's owner and mode on the new file, then (`synced`) the new
  // file synced, so the rename never names a file the disk does not hold.
  [[nodiscard]] int finish(bool synced);
  // Renames the new file over the target and (`synced`) syncs the
  // directory. After a failure of the directory sync the target is already
  // replaced.
  [[nodiscard]] int replace_target(bool synced);

  const std::string& failed_path() const { return failed_; }
  // The failure was that the target's owner or group cannot be kept.
  bool owner_refused() const { return owner_refused_; }

 private:
  [[nodiscard]] int fail(int err, const std::string& path);
  [[nodiscard]] int copy_between(int source, const std::string& source_path, int64_t from,
                                 int64_t to, int64_t count);
  void discard() noexcept;

  std::string target_;
  std::string temp_;
  std::string failed_;
  int from_ = -1;
  int to_ = -1;
  unsigned mode_ = 0;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  bool replaced_ = false;
  bool owner_refused_ = false;
};

// Removes a new file a killed rebuild left at `temp_path`: only a regular
// file with one link, owned by this user, and only while the name still
// names the file that was judged. 0 also when there is none; EPERM for a
// file of another kind or owner, which is left as it is.
[[nodiscard]] int remove_left_rebuild(const std::string& temp_path);

}  // namespace zelmor

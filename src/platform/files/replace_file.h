// Replacing a file of the current directory whole. The new contents go to a
// fresh temporary file beside the target, which is moved over the target in
// one rename once it is complete; until then the target is untouched, so a
// failure or an early end of the run leaves it exactly as it was.
//
// Invariants: the target is the file of exactly the name given, never one a
// DOS look-up would match case-blind or by its alias; an existing target is
// replaced only when this user could have opened it for writing, and the new
// file never carries set-user-ID or set-group-ID bits. The temporary file is
// always newly created (never an existing file, never through a symbolic
// link) in the current directory, so the rename stays on one file system,
// under a hidden name that says whose it is (".zelmor-export-XXXXXX.tmp",
// ".zelmor-template-XXXXXX.tmp"), which no DOS look-up or pattern ever
// finds. The run holds an flock on it from its creation until it is gone,
// so a later run can tell a temporary in use from one a killed run left.
//
// In a shared directory another user may rename the temporary away and put
// a link in its place at any moment. So nothing is done to it by name but
// its exclusive create and the final rename or link: its mode changes
// through the descriptor, and just before the rename, the link and every
// removal the name must still be the descriptor's file (device and inode),
// else the commit fails and the name is left as the other user left it. A
// swap in the instant between that look and the rename cannot be told
// before it (no rename works on a descriptor): the target is looked at
// after it, and a commit that moved another file into its place fails the
// same way. The other user could have put that file there by hand; the
// rename never changes a file through a link. The link of CommitNew is
// made from the descriptor itself, whatever its name says by then. Each of
// those calls passes the fault seam (kCreate, kChangeMode, kRename,
// kLink, kUnlink), so a test can race a link in at each of them. Unless
// syncing is off (disk_sync), the temporary is synced before it takes the
// target's name and the directory after it, so a power cut leaves the
// target absent, as it was, or whole. The
// temporary is removed by Discard, by a failed Commit, or by the destructor,
// whichever comes first; removal never throws, so it is safe while the run
// is ending by an exception.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"

namespace zelmor {

// Which mode writes the temporary: its name says so.
enum class TemporaryKind { kExport, kTemplate };

class ReplaceFile {
 public:
  explicit ReplaceFile(TemporaryKind kind) : kind_(kind) {}
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // Takes the bare name `target` by its exact spelling and checks that it
  // could be created or emptied as a Rewrite would (an existing target must
  // be an ordinary file this user may open for writing). I/O result; on
  // failure the target and the reason are recorded (failure).
  [[nodiscard]] int16_t Choose(const std::string& target);
  // After Choose: the target exists (as a file this user may write).
  bool target_exists() const { return target_exists_; }
  bool target_on_disk() const { return target_exists_; }
  // After Choose: the host path the target resolved to.
  const std::string& target_host() const { return target_host_; }

  // After Choose: creates the temporary file, locks it and binds `file` to
  // it, open for reading and writing. I/O result; on failure nothing is
  // left on disk.
  [[nodiscard]] int16_t Begin(DosFile& file);
  // Choose, then Begin.
  [[nodiscard]] int16_t Begin(const std::string& target, DosFile& file);

  // Moves the temporary file, closed by the caller, over the target as its
  // name resolved at Begin; an existing target's permission bits carry over,
  // its set-ID bits never. I/O result; on failure the temporary file is
  // removed and the target and the system's reason are recorded.
  [[nodiscard]] int16_t Commit();
  // The same for a target that must not exist: the temporary file becomes
  // the target only while no file has that name (a hard link, which never
  // replaces, where the file system has them), else kFileExists and the
  // target is left alone. Either way the temporary name is gone after.
  [[nodiscard]] int16_t CommitNew();
  // Why the last Choose, Commit or CommitNew failed.
  const FailureReason& failure() const { return failure_; }
  const FailureReason& commit_failure() const { return failure_; }

  // Closes `file` and removes the temporary file; results are not looked at.
  void Discard(DosFile& file);

  // For a caller that commits several files into one directory and syncs
  // it once after the last (a rename the disk lost leaves the target as it
  // was, which is allowed): Commit then leaves the directory unsynced.
  void leave_directory_sync_to_caller() { sync_directory_ = false; }

  bool active() const { return !temp_path_.empty(); }
  const std::string& temp_path() const { return temp_path_; }

 private:
  [[nodiscard]] bool hold(DosFile& file);
  [[nodiscard]] bool temp_is_held() const;
  [[nodiscard]] int16_t fail_commit(int err);
  [[nodiscard]] int16_t fail_moved();
  FailureReason moved_reason() const;
  [[nodiscard]] int16_t link_new();
  [[nodiscard]] int sync_before_name() const;
  [[nodiscard]] int16_t sync_name();
  void remove_temp() noexcept;

  TemporaryKind kind_;
  std::string target_host_;  // absolute
  std::string target_name_;  // its name in the current directory
  bool target_exists_ = false;
  std::string temp_path_;  // host path; empty when there is none
  std::string temp_name_;  // its name in the current directory
  int held_ = -1;          // the temporary's own descriptor, holding its lock
  bool sync_directory_ = true;
  FailureReason failure_;
};

// Removes the temporaries of either kind that killed runs left in the
// current directory: only a regular file under such a name, with one link,
// owned by this user and locked by no run. Results are not looked at: a
// leftover that stays harms nothing but room.
void remove_left_temporaries();

// Whether `name` is a temporary's name, of either kind.
bool is_temporary_name(const std::string& name);

}  // namespace zelmor

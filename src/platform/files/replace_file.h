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
// link) under a valid 8.3 name in the current directory, so the rename stays
// on one file system; it is removed by Discard, by a failed Commit, or by the
// destructor, whichever comes first. Removal never throws, so it is safe
// while the run is ending by an exception.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"

namespace zelmor {

class ReplaceFile {
 public:
  ReplaceFile() = default;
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

  // After Choose: creates the temporary file and binds `file` to it, open
  // for reading and writing. I/O result; on failure nothing is left on disk.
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

  bool active() const { return !temp_path_.empty(); }
  const std::string& temp_path() const { return temp_path_; }

 private:
  void remove_temp() noexcept;

  std::string target_host_;  // absolute
  std::string target_name_;  // its name in the current directory
  bool target_exists_ = false;
  std::string temp_path_;  // host path; empty when there is none
  std::string temp_name_;  // its name in the current directory
  FailureReason failure_;
};

}  // namespace zelmor

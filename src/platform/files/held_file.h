// The container as one file for the whole run: a read-only descriptor taken
// at the first open and held until the run ends, so every later read, lock
// and write reaches the very file the run started with, whatever its path
// comes to name meanwhile. Read-only, because a file open for writing cannot
// be started (ETXTBSY): a writer opens the held file again for writing, for
// the moment of the write only, through /proc/self/fd, never by its path.
//
// The path is looked at again only to ask whether it still names the held
// file (what_path_names); a caller decides what a changed path means.
#pragma once

#include <string>

#include "platform/process/file_identity.h"

namespace zelmor {

class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens the regular file at the host path for reading and holds it; 0 or
  // the errno of the failure. A held file is let go first.
  [[nodiscard]] int open(const std::string& host_path);
  // The same, refusing a symbolic link at the path itself.
  [[nodiscard]] int open_no_follow(const std::string& host_path);
  void close();
  bool is_open() const { return fd_ >= 0; }

  const std::string& path() const { return path_; }
  const FileIdentity& identity() const { return identity_; }
  int descriptor() const { return fd_; }
  // A path that opens this very file again, whatever its name now.
  std::string reopen_path() const;

 private:
  [[nodiscard]] int open_flags(const std::string& host_path, int extra);

  int fd_ = -1;
  std::string path_;
  FileIdentity identity_;
};

// What a path names now, compared with a held file.
enum class PathNames {
  kHeldFile,   // the very file
  kOtherFile,  // a regular file that is not it (`other` receives its identity)
  kNoFile,     // nothing, or no regular file
};
PathNames what_path_names(const std::string& host_path, const FileIdentity& held,
                          FileIdentity* other = nullptr);

}  // namespace zelmor

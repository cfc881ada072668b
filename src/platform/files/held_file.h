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

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/process/elf_image.h"
#include "platform/process/file_identity.h"

namespace zelmor {

// What a path named that open() refused to hold: only regular files are held.
enum class FileKind : uint8_t { kRegular, kDirectory, kFifo, kDevice, kOther };

class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // The descriptor moves with the file; the one moved from holds nothing.
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;

  // Opens the regular file at the host path for reading and holds it; 0 or
  // the errno of the failure. A held file is let go first.
  [[nodiscard]] int open(const std::string& host_path);
  // The same, refusing a symbolic link at the path itself.
  [[nodiscard]] int open_no_follow(const std::string& host_path);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // After an open refused for what the path named: what it was.
  FileKind refused_kind() const { return refused_kind_; }

  const std::string& path() const { return path_; }
  const FileIdentity& identity() const { return identity_; }
  int descriptor() const { return fd_; }
  // A path that opens this very file again, whatever its name now.
  std::string reopen_path() const;
  // The absolute path the system keeps for the file opened (links
  // resolved); empty when it has none (removed since).
  std::string resolved_path() const;

  // Reads `count` bytes at `position` through the descriptor; false when
  // the file holds fewer there or the read fails.
  [[nodiscard]] bool read_at(int64_t position, uint8_t* out, size_t count) const;
  // read_at as a reader of the file's bytes, valid while it is held.
  elf::ReadAt reader() const;
  // The file's size now; -1 when it cannot be told.
  int64_t size_now() const;

 private:
  [[nodiscard]] int open_flags(const std::string& host_path, int extra);

  int fd_ = -1;
  std::string path_;
  FileIdentity identity_;
  FileKind refused_kind_ = FileKind::kRegular;
};

// Reads through any open descriptor of another layer's file (at a
// position, the descriptor's own position untouched), as HeldFile::reader.
elf::ReadAt descriptor_reader(int descriptor);

// What a path names now, compared with a held file.
enum class PathNames {
  kHeldFile,   // the very file
  kOtherFile,  // a regular file that is not it (`other` receives its identity)
  kNoFile,     // nothing, or no regular file
};
PathNames what_path_names(const std::string& host_path, const FileIdentity& held,
                          FileIdentity* other = nullptr);

}  // namespace zelmor

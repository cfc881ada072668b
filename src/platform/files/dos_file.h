// Untyped DOS files with record size 1: counts and positions are bytes.
// Every operation returns its I/O result, one of the io:: codes of
// io_result.h (io::kOk = 0 on success). Names are DOS paths ("\" or "/" separators, resolved
// case-insensitively through the directory's 8.3 view); a bare name lives in
// the current directory.
//
// Invariants: at most one descriptor per binding; Reset and Rewrite close an
// open binding first; a file without any write permission bit is read-only
// for every user (Reset for writing, Rewrite and Erase fail with 5), as the
// DOS read-only attribute was; only regular files are ever opened. A file
// opened for reading only needs only read permission, and nothing written
// through such a binding reaches the file (5). A write-open that meets a file
// being executed (busy) tries again for up to 2 seconds (set_busy_window),
// the moment another run needs to start from it. Every operation first lets a pending signal end
// the run, then consults the fault seam; every failure is recorded with the
// file and the system's reason (last_failure). CopyTo lives in file_copy.cpp,
// ReserveRoom and GiveBackRoom in file_space.cpp, ResetSource in
// source_file.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/files/failure_reason.h"

namespace zelmor {

namespace dospath {
struct Resolved;
}
class HeldFile;

enum class OpenMode { kRead, kReadWrite };

// Who may have put a symbolic link where a file to read is looked for.
enum class LinkTrust {
  kAny,         // the user named this very file: a link there is the user's word
  kOwnersOnly,  // a pattern found it: see ResetSource
};

class DosFile {
 public:
  DosFile() = default;
  explicit DosFile(std::string name) : name_(std::move(name)) {}
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  void Assign(std::string name);
  const std::string& name() const { return name_; }
  bool is_open() const { return fd_ >= 0; }

  // Opens an existing file at 0. Read needs only read permission and never
  // meets a file being executed; ReadWrite is the DOS default.
  [[nodiscard]] int16_t Reset(OpenMode mode = OpenMode::kReadWrite);
  // Opens the held file again at 0, through its descriptor and never by its
  // path, as Reset would open it (the same checks, the same fault seam); a
  // descriptor that is not of the held file (device, inode) is refused.
  // Failures name the path the file was held by.
  [[nodiscard]] int16_t OpenHeld(const HeldFile& held, OpenMode mode);
  // Opens the file of the bound name for reading, as Reset(kRead) does,
  // except that a symbolic link at the name is followed only as `trust`
  // says. kOwnersOnly follows a link made by this user or by root, or one
  // lying in a directory that no other user can write (owned by this user
  // or root, without group or other write permission); any other link is
  // refused with io::kUntrustedLink, nothing of it opened. The link that was
  // judged is the one followed: it is held while its target is read from
  // it, so swapping it for another one meanwhile changes nothing. Lives in
  // source_file.cpp.
  [[nodiscard]] int16_t ResetSource(LinkTrust trust);
  [[nodiscard]] int16_t Rewrite();  // create, or empty an existing file; reading and writing
  // Creates the file of the bound name spelt exactly as the host spells it,
  // never through the DOS view, open for reading and writing, only when no
  // file of that spelling exists (kFileExists otherwise). It passes the
  // fault seam as a create.
  [[nodiscard]] int16_t CreateNew();
  bool writable() const { return fd_ >= 0 && mode_ == OpenMode::kReadWrite; }

  // How long a write-open tries again while the file is being executed;
  // tests set it short (or long) instead of waiting out the default.
  void set_busy_window(std::chrono::milliseconds window) { busy_window_ = window; }

  // Reads up to count bytes; a short count is no failure (0 at the end).
  [[nodiscard]] int16_t BlockRead(uint8_t* buffer, uint32_t count, uint32_t& num_read);
  // Reads exactly count bytes; fewer (the end of the file) is failure 100.
  [[nodiscard]] int16_t BlockRead(uint8_t* buffer, uint32_t count);
  // Writes count bytes; fewer written is failure 101. `written` receives the
  // number that did reach the file, also on failure.
  [[nodiscard]] int16_t BlockWrite(const uint8_t* buffer, uint32_t count,
                                   uint32_t* written = nullptr);
  [[nodiscard]] int16_t Seek(int64_t position);  // past the end is allowed

  // What CopyTo moved, and which side failed.
  struct [[nodiscard]] Copied {
    int16_t code = 0;            // the I/O result; the failure is recorded on its side
    bool target_failed = false;  // the failure was in writing, not reading
    int64_t bytes = 0;           // bytes that reached the target, also on failure
  };
  // Copies up to `count` bytes from this file's position to `target`'s
  // position, moving both; fewer only at this file's end (no failure). The
  // copy runs inside the kernel where it can, else through a buffer. The
  // fault seam is asked unit by unit, as a loop of `unit`-byte block reads
  // and writes would ask it, so an injected failure or short write stops the
  // copy behind the units before it, exactly as such a loop would.
  [[nodiscard]] Copied CopyTo(DosFile& target, int64_t count, uint32_t unit);

  // Reserves room on disk for `bytes` more bytes behind the open file's end,
  // leaving its size and position as they are: kDiskWriteError when the
  // disk (or the user's quota) has no room for them.
  [[nodiscard]] int16_t ReserveRoom(int64_t bytes);
  // Gives back room reserved behind the open file's end that its bytes did
  // not take (a source that shrank while it was copied), keeping its size.
  [[nodiscard]] int16_t GiveBackRoom();
  [[nodiscard]] int16_t FileSize(int64_t& size);
  [[nodiscard]] int16_t Close();  // 103 when not open
  // Closes a file whose close cannot lose anything the run still needs, and
  // so drops the result on purpose: CloseUnwritten for one this run wrote
  // nothing to (opened for reading, or only to see that it exists),
  // CloseGivenUp for one left behind on a path that has already failed or
  // stopped (that failure is the one reported). A file written and kept
  // goes through Close and its result.
  void CloseUnwritten();
  void CloseGivenUp();
  [[nodiscard]] int16_t Erase();  // the file of the bound name; 5 for a read-only file

  // Packed DOS date and time of the open file (the DosError of the call).
  [[nodiscard]] int16_t GetFTime(int32_t& packed);
  [[nodiscard]] int16_t SetFTime(int32_t packed);

  // Host path the binding resolves to now: the file it stands for, or the
  // one a Rewrite would create; empty when it can name no file (a drive
  // letter, a missing directory, wildcards).
  std::string host_path() const;
  int native_handle() const { return fd_; }

  // The file and the system's reason for the most recent failed operation of
  // this binding; it stays until another failure replaces it (a clean-up
  // Close after a failure keeps it). Empty before any failure.
  const FailureReason& last_failure() const { return failure_; }

 private:
  void drop();  // closes the descriptor without a result, as Reset and Rewrite do first
  const std::string& where() const;  // the file a failure names: the host file, else the name
  [[nodiscard]] int16_t fail(int16_t code, int error, const std::string& path);
  [[nodiscard]] int16_t fail(
      int16_t code);  // a code without an errno: the closest errno, at where()
  [[nodiscard]] int16_t fail_unusable(const dospath::Resolved& r);
  [[nodiscard]] int16_t open_host(const std::string& host, OpenMode mode, int extra_flags);
  [[nodiscard]] int16_t open_trusted_link(const std::string& host);

  std::string name_;
  int fd_ = -1;
  OpenMode mode_ = OpenMode::kReadWrite;
  std::string host_;  // the host file last opened; names failures of the descriptor
  FailureReason failure_;
  std::chrono::milliseconds busy_window_{2000};
};

}  // namespace zelmor

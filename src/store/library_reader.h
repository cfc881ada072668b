// The one way to read a library. A reader holds the container by one
// read-only descriptor for the whole run (HeldFile) and never opens it by its
// path again: every lock, every read of the record and every stored text's
// bytes go through that descriptor, so a file put at the path meanwhile (a
// stranger's, or a compacted library renamed over it) is never mistaken for
// the library the record was read from.
//
// read_or_end_run() takes the shared lock (waiting as the caller's policy says) and
// honours a journal: a run that may write rolls an interrupted change back
// first; one that may not reads the library as the journal describes it and
// says so in notices(). Stored file k's first byte is at (size() -
// offsets[k]), where size() is taken together with the record under the
// lock; stored bytes never move, so the position stays true however much
// other runs append later.
//
// After every lock the path is looked at again (lock_or_end_run()): while it names the
// held file, all is well. When it names a library that holds this program's
// image and has the held file's owner (a compaction wrote it beside the old
// one and renamed it over), the reader lets the old file go, holds the new
// one and locks again; the caller then reads the record again, as it does
// after any lock. Any other file at the path ends the run with a reason:
// the library has moved, and nothing is read from or written to that file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"
#include "platform/files/file_lock.h"
#include "platform/files/held_file.h"
#include "store/container_journal.h"
#include "store/exit_code.h"
#include "store/record.h"

namespace zelmor {

class LibraryReader {
 public:
  // `started`: the identity of the file the user started (handed over
  // across the re-execution), which the path must still name; none when
  // the path itself is to be believed (a container this run made).
  LibraryReader(std::string path, int64_t image_size,
                std::optional<FileIdentity> started = std::nullopt);
  LibraryReader(const LibraryReader&) = delete;
  LibraryReader& operator=(const LibraryReader&) = delete;

  const std::string& path() const { return path_; }
  // The container's file as the host names it.
  const std::string& host_path() const { return host_path_; }
  int64_t image_size() const { return image_size_; }
  int64_t size() const { return container_size_; }
  int64_t data_start(int k) const { return container_size_ - file_record[k].offset; }
  // The held file's identity (device, inode, owner); zero before read_or_end_run().
  const FileIdentity& identity() const { return held_.identity(); }

  // Reads the record and the container's size together under a shared lock
  // (waiting as `wait` says) and counts the entries in use (file_count);
  // decides once whether this run may write the container. Ends the run with kReadError on any
  // failure (missing, unreadable or too short a container, or moved), kWaitTimedOut when the wait
  // reached its bound. An interrupted change is recovered first (see ContainerJournal), under the
  // exclusive lock, waiting the same way.
  void read_or_end_run(const LockWait& wait = {});
  // Reads the record and the size again, without taking a lock: for a caller
  // that holds the container's lock. Ends the run with kReadError on failure.
  void reload_or_end_run();

  // Takes `lock` on the held file, waiting as `wait` says, then makes sure
  // the path still names it (see the top of this file); a wait the user
  // ended ends the run as it stands, any other failure ends it with `code`.
  // After a replaced file was followed, the caller's record is stale: read
  // it again (reload_or_end_run) before using it.
  void lock_or_end_run(FileLock& lock, FileLock::Mode mode, const LockWait& wait, ExitCode code);

  // For the run that has itself renamed a rebuilt library over the held one
  // (a compaction, under the writers' lock): holds the file now at the path
  // when it has the held file's owner and device; else ends the run with
  // `code`. The caller then locks and reads it again.
  void hold_own_rebuild_or_end_run(ExitCode code);

  // The longest any of this reader's locks waits (--wait=SECONDS), whatever
  // policy the caller gives; none waits until the lock comes.
  void set_wait_bound(std::optional<std::chrono::milliseconds> bound) { wait_bound_ = bound; }

  // A path that opens the held file again (through /proc/self/fd), for a
  // caller that reads it outside DosFile; valid while the file is held.
  std::string held_path() const { return held_.reopen_path(); }
  // Opens the held file again for `mode` (never by its path). The I/O
  // result; `file.last_failure()` says why it failed.
  [[nodiscard]] int16_t open_held(DosFile& file, OpenMode mode) const;
  // Opens the held file for reading at entry k's first byte. kDiskReadError
  // (and `file` closed) when the entry's bytes would begin inside the image
  // or the record (a damaged record); how much to read is the caller's.
  [[nodiscard]] int16_t open_entry(int k, DosFile& file) const;

  // False when this user cannot write the container (its permissions, a
  // read-only mount): the run reads it and writes nothing.
  bool writable() const { return writable_; }
  // Why the container cannot be written; empty while it can.
  const FailureReason& read_only_reason() const { return read_only_reason_; }
  // The code a change refused before it began ends with: `read_only` when
  // this user cannot write the library; kWriteError when it is only in use
  // (a run is starting from it or running in place), which is no read-only
  // library and passes.
  ExitCode refusal_code(ExitCode read_only) const {
    return read_only_reason_.in_use() ? ExitCode::kWriteError : read_only;
  }
  // True when an interrupted change could not be rolled back and the
  // container is read as it was before it: such a run never changes it.
  bool reading_through_journal() const { return journal_.reading_through(); }
  // Lines for standard error once the terminal is given back.
  Notices& notices() { return journal_.notices(); }

  // The entries in memory; the modes edit them and then write.
  file_record_type file_record = blank_record();
  int16_t file_count = 0;

 protected:
  // Holds the container when it is not held yet. Ends the run on failure.
  void hold_or_end_run();
  void read_record_bytes();
  // A library at the path that may stand for the held one: see lock_or_end_run().
  // `check_image`: the file must hold this program's image; a rebuild this
  // run made needs no such check.
  [[nodiscard]] bool follow_replacement(bool check_image = true);

  std::string path_;
  int64_t image_size_ = 0;  // size of the program image = record position
  std::optional<FileIdentity> started_;
  std::optional<std::chrono::milliseconds> wait_bound_;
  int64_t container_size_ = 0;    // taken with the record, under its lock
  RecordBytes record_on_disk_{};  // the record as this run last read or wrote it
  bool writable_ = true;          // decided by read_or_end_run()
  FailureReason read_only_reason_;
  // The container's file as the host names it, looked up once through the
  // DOS view.
  std::string host_path_;
  HeldFile held_;
  ContainerJournal journal_;
};

// The reason a moved library is refused with.
inline constexpr const char* kLibraryMoved =
    "no longer names the library this run opened; nothing was changed";

}  // namespace zelmor

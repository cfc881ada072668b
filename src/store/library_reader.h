// The one way to read a library. A reader holds the container by one
// read-only descriptor for the whole run (HeldFile) and never opens it by its
// path again: every lock, every read of the record and every stored text's
// bytes go through that descriptor, so a file put at the path meanwhile (a
// stranger's, or a compacted library renamed over it) is never mistaken for
// the library the record was read from.
//
// read_or_end_run() takes the shared lock and honours a journal: a run that
// may write rolls an interrupted change back first; one that may not reads
// the library as the journal describes it and says so in notices(). Stored
// text k's bytes are where entry_span(k) says, from the size taken together
// with the record under the lock; stored bytes never move, so the position
// stays true however much other runs append later. entry_span is the only
// way to them, and refuses an entry whose bytes cannot lie where it says.
//
// The entries are the reader's own: a caller reads them here and changes
// them only through the container's named operations, which keep the list
// and its count in step.
//
// Every lock the reader takes waits as the run's one policy says
// (set_lock_wait): it tells the user that it waits and how the wait can be
// left, whichever step of the run waits.
//
// After every lock the path is looked at again (lock_or_end_run()): while it names the
// held file, all is well. When it names a library that holds this program's
// image and has the held file's owner (a compaction wrote it beside the old
// one and renamed it over), the reader lets the old file go, holds the new
// one and locks again; the caller then reads the record again, as it does
// after any lock. Any other file at the path ends the run with a reason:
// the library has moved, and nothing is read from or written to that file.
//
// A library opened as data (`-f FILE`, see library_file.h) carries some
// program image, never compared with this one's: a file renamed over it
// (a compaction, or an upgrade with another program) is followed when it
// has the held file's owner and device and is a library itself, and its
// image size, where its record lies, is read afresh from its own header.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/checksum.h"
#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"
#include "platform/files/file_lock.h"
#include "platform/files/held_file.h"
#include "store/container_journal.h"
#include "store/copy_buffer.h"
#include "store/entry_list.h"
#include "store/entry_span.h"
#include "store/exit_code.h"
#include "store/library_layout.h"
#include "store/record.h"

namespace zelmor {

// What a long step says: `begin` with one line before it, `end` after it
// (either may be empty).
struct StepNotice {
  std::function<void(std::string_view line)> begin;
  std::function<void()> end;
};

class LibraryReader {
 public:
  // `started`: the identity of the file the user started (handed over
  // across the re-execution), which the path must still name; none when
  // the path itself is to be believed (a container this run made).
  LibraryReader(std::string path, int64_t image_size,
                std::optional<FileIdentity> started = std::nullopt);
  // A library opened as data: `file` is held already and was looked at
  // (open_library_as_data), `image_size` is what its header gave. Its path
  // is the one the system keeps for the held file.
  LibraryReader(HeldFile file, int64_t image_size);
  LibraryReader(const LibraryReader&) = delete;
  LibraryReader& operator=(const LibraryReader&) = delete;

  const std::string& path() const { return path_; }
  // The container's file as the host names it.
  const std::string& host_path() const { return host_path_; }
  int64_t image_size() const { return image_size_; }
  // Opened as data (`-f FILE`) rather than as the running program's own file.
  bool opened_as_data() const { return as_data_; }
  // The file's size, taken with the record.
  int64_t size() const { return container_size_; }
  // Where this library's texts may lie, and the end their positions count
  // from (see library_layout.h).
  TextArea text_area() const { return layout_.area; }
  // The header, the extension and what follows from them, as last read or
  // written.
  const LibraryLayout& layout() const { return layout_; }
  // The held file's identity (device, inode, owner); zero before read_or_end_run().
  const FileIdentity& identity() const { return held_.identity(); }

  // Reads the record and the container's size together under a shared lock
  // and counts the entries in use; decides once whether this run may write
  // the container. Ends the run with kReadError on any failure (missing,
  // unreadable or too short a container, or moved), kWaitTimedOut when the
  // wait reached its bound. An interrupted change is recovered first (see
  // ContainerJournal), under the exclusive lock.
  void read_or_end_run();
  // Reads the record and the size again, without taking a lock: for a caller
  // that holds the container's lock. Ends the run with kReadError on failure.
  void reload_or_end_run();

  // Takes `lock` on the held file, waiting as the run's policy says, then
  // makes sure the path still names it (see the top of this file); a wait
  // the user ended ends the run as it stands, one that reached its bound
  // with kWaitTimedOut, any other failure with `code`. After a replaced file
  // was followed, the caller's record is stale: read it again
  // (reload_or_end_run) before using it.
  void lock_or_end_run(FileLock& lock, FileLock::Mode mode, ExitCode code);

  // For the run that has itself renamed a rebuilt library over the held one
  // (a compaction, under the writers' lock): holds the file now at the path
  // when it has the held file's owner and device; else ends the run with
  // `code`. The caller then locks and reads it again.
  void hold_own_rebuild_or_end_run(ExitCode code);

  // How every lock of this run waits: what it says while it waits, how the
  // user can end the wait, and its bound (--wait=SECONDS). Without one a
  // lock waits, silent, until it comes.
  void set_lock_wait(LockWait wait) { lock_wait_ = std::move(wait); }
  // What a long step of the run (computing the checksums of a library an
  // earlier version made) says while it lasts; without one it says nothing.
  void set_step_notice(StepNotice notice) { step_notice_ = std::move(notice); }
  // The run's copy buffer, for reading stored bytes; without one the reader
  // allocates its own when it first reads.
  void set_copy_buffer(CopyBuffer& buffer) { buffer_ = &buffer; }

  // XXH3-128 of the `size` stored bytes at `start`, read through the held
  // file (never through a source that may have changed); none when they
  // cannot all be read, and then `why` (when given) says why.
  std::optional<Checksum128> checksum_of_stored(int64_t start, int64_t size,
                                                FailureReason* why = nullptr);

  // A path that opens the held file again (through /proc/self/fd), for a
  // caller that reads it outside DosFile; valid while the file is held.
  std::string held_path() const { return held_.reopen_path(); }
  // The held file itself, for a caller that copies its program image.
  const HeldFile& held() const { return held_; }
  // Opens the held file again for `mode` (never by its path). The I/O
  // result; `file.last_failure()` says why it failed.
  [[nodiscard]] int16_t open_held(DosFile& file, OpenMode mode) const;
  // Opens the held file for reading at entry k's first byte; entry_span(k)
  // says how many bytes are its. kDiskReadError (and `file` closed) when the
  // span is damaged.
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
  // For a run executing the container itself until it moves to a private
  // copy, which it does before it writes anything: read_or_end_run() calls
  // `move_to_copy` where a journal may have to be recovered (a recovery
  // writes the container); and the system's "in use" answer to a write is
  // the run's own doing, so whether the library is writable is judged as
  // the copy will find it.
  void run_in_place_until(std::function<void()> move_to_copy) {
    move_to_copy_ = std::move(move_to_copy);
  }
  // Lines for standard error once the terminal is given back.
  Notices& notices() { return journal_.notices(); }

  // The entries as this run holds them (see Container for their changes).
  const EntryList& entries() const { return entries_; }
  int16_t count() const { return entries_.count(); }
  const Entry& entry(int k) const { return entries_[k]; }
  // Where entry k's bytes lie in this library, or why they cannot lie
  // there: the one door to a stored text's bytes.
  EntrySpan entry_span(int k) const { return zelmor::entry_span(entries_[k], text_area()); }

 protected:
  // Holds the container when it is not held yet. Ends the run on failure.
  void hold_or_end_run();
  void read_record_bytes();
  // `count` bytes at `position` of the open `file` as this run sees the
  // library (through a journal it reads through); fewer at the end.
  std::vector<uint8_t> read_at(DosFile& file, int64_t position, size_t count) const;
  CopyBuffer& copy_buffer();
  // A library at the path that may stand for the held one: see lock_or_end_run().
  // `check_image`: the file must hold this program's image; a rebuild this
  // run made needs no such check. A library opened as data is always
  // looked at as a library, its image size read again.
  [[nodiscard]] bool follow_replacement(bool check_image = true);

  std::string path_;
  int64_t image_size_ = 0;  // size of the program image = record position
  std::optional<FileIdentity> started_;
  LockWait lock_wait_;
  int64_t container_size_ = 0;    // taken with the record, under its lock
  EntryList entries_;             // this run's entries; changed by Container's operations
  RecordBytes record_on_disk_{};  // the record as this run last read or wrote it
  EntryList entries_on_disk_;     // the entries as this run last read or wrote them
  LibraryLayout layout_;
  StepNotice step_notice_;
  CopyBuffer* buffer_ = nullptr;
  CopyBuffer own_buffer_;
  bool writable_ = true;                // decided by read_or_end_run()
  std::function<void()> move_to_copy_;  // see run_in_place_until()
  FailureReason read_only_reason_;
  // The container's file as the host names it, looked up once through the
  // DOS view.
  std::string host_path_;
  HeldFile held_;
  ContainerJournal journal_;
  bool as_data_ = false;
};

// The reason a moved library is refused with.
inline constexpr const char* kLibraryMoved =
    "no longer names the library this run opened; nothing was changed";

}  // namespace zelmor

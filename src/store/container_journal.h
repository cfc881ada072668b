// The rollback journal as one container uses it: recovery when the container
// is opened, a journal begun before the first change in place, and the
// commit after the record write.
//
// Recovery looks at every file beside the container that carries a
// journal's name. One that fails judge_journal is foreign: named once on
// standard error (all that one look finds in one line) and otherwise ignored; it neither rolls
// anything back nor stops a change, and a file no run could trust is not even waited for. A
// temporary journal that passes the owner checks was left by a writer that
// died while writing it; the next run under the writers' lock removes it.
//
// A run that may write both the container and its directory restores a
// trusted journal at once. A run that may not reads the container as the
// journal describes it (size and record before the interrupted change) and
// never changes it: its appends would land behind bytes its record does not
// count.
//
// One journal covers every change from begin to commit: an import's appends
// and its record write. Callers hold the writers' exclusive lock from begin
// to commit. Unless ZELMOR_SYNC=0 is in the environment (disk_sync) every
// step is synced, so the protection also holds across a power cut: the
// journal and its name reach the disk before the container is touched, and
// the record the journal announces before that record is written. Where no journal can be kept
// (a directory without write permission, a full disk), a change that only
// rewrites the record goes on unprotected and says so once; it needs no new
// room on the disk. A change that appends is told, so it can end with the
// disk's own failure.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/files/failure_reason.h"
#include "store/journal.h"
#include "store/notices.h"

namespace zelmor {

class ContainerJournal {
 public:
  ContainerJournal(std::string container_host_path, int64_t image_size);
  // The record now lies at `image_size`: the library followed to a file
  // with another program image (a library opened as data).
  void set_image_size(int64_t image_size) { image_size_ = image_size; }

  // Whether a journal may stand beside the container: then the caller takes
  // the exclusive lock and calls recover_locked_or_end_run before reading.
  bool may_be_pending();
  // Judges a present journal and restores it, or remembers it as the view
  // to read through; the caller holds the exclusive lock.
  void recover_locked_or_end_run();
  // The container's own file is opened and looked at through `file` (a
  // held descriptor's /proc/self/fd path), never through its path.
  void open_container_through(std::string file) {
    journal_.open_container_through(std::move(file));
  }
  // The size and record a reader is to use in place of those on disk, when
  // an interrupted change could not be rolled back by this run.
  void read_through_or_end_run(int64_t& size, RecordBytes& record) const;
  // The same view's bytes of the header and the extension: `bytes`, read at
  // `position`, with what the journal says stood there before.
  void read_through(int64_t position, std::vector<uint8_t>& bytes) const;

  enum class Change { kRecordOnly, kAppending };
  // Before the first change in place: journals the container as it is now
  // (`size`, `record` as on disk, and the other bytes the change may
  // rewrite in place, `regions`' old bytes). Ends the run with kWriteError
  // when this run reads through a journal or a journal cannot be written.
  // For an appending change that the disk has no room for even the journal,
  // it writes nothing and returns the reason instead: the caller owes its
  // record first.
  // `announced`, when given, is the record the change is going to write
  // (and `regions`' new bytes are filled): a change that writes in place
  // only announces them at once, which spares it an announcement of its own.
  [[nodiscard]] std::optional<FailureReason> before_change(
      int64_t size, const RecordBytes& record, const std::vector<JournalRegion>& regions = {},
      Change change = Change::kRecordOnly, const RecordBytes* announced = nullptr);
  // Whether this run's change has its journal standing.
  bool change_begun() const { return begun_; }
  // The regions the journal begun holds besides the record (none when no
  // journal stands): the writes in place must announce each.
  const std::vector<JournalRegion>& journaled_regions() const { return journaled_; }
  // Before the writes in place: the journal learns the record about to be
  // written and the new bytes of each journaled region. Ends the run with
  // kWriteError when it cannot.
  void before_writes_in_place_or_end_run(const RecordBytes& record,
                                         const std::vector<std::vector<uint8_t>>& region_bytes);
  // After the writes in place, which the caller has synced: the change is
  // final. Ends the run with kWriteError when the journal cannot be removed
  // (the next run then rolls the change back).
  void after_record_write_or_end_run();
  // A change begun that wrote nothing to the container after all: its
  // journal, which describes the container exactly as it is, goes again.
  void abandon_unwritten();
  // Whether this run syncs its steps (disk_sync::wanted, taken at start).
  bool durable() const { return durable_; }
  // The journal this run has begun; empty when none stands.
  const std::string& journal_path() const { return journal_.path(); }

  bool reading_through() const { return view_.has_value(); }
  // Why the interrupted change could not be rolled back (while reading
  // through): the file or directory this run may not write, or the failure
  // of the restore.
  const FailureReason& read_through_reason() const { return view_reason_; }
  // What the journal had to say: recoveries, journals left alone, changes
  // that could not be protected (against a crash, or against a power cut
  // where the file system would not sync a directory).
  Notices& notices() {
    say_unprotected_directories();
    return notices_;
  }

 private:
  // Why this run may not restore a journal: the container or the directory
  // it cannot write; empty when it may.
  FailureReason restore_refusal() const;
  void restore(const JournalImage& image, const std::string& path);
  ContainerState container_state() const;
  void say_once(const std::string& path, const std::string& text);
  void say_unprotected_directories();
  // A file under a journal's name that is none of this library's journals.
  struct ForeignFile {
    std::string path;
    std::string why;
  };
  // One line for the foreign files not named before: the first of them, and
  // how many more there are (anyone who may write the directory can plant
  // thousands, and a line each would bury every other line).
  void say_foreign(const std::vector<ForeignFile>& found);
  // Whether any file found could be trusted by owner and mode (the rest are
  // named here).
  bool any_owned(const std::vector<JournalFile>& files);
  void recover_from(const std::vector<JournalFile>& files, std::vector<ForeignFile>& foreign);

  RollbackJournal journal_;
  int64_t image_size_;
  bool durable_;
  bool begun_ = false;
  std::vector<JournalRegion> journaled_;  // the regions of the journal begun
  bool unprotected_said_ = false;
  std::set<std::string> said_;  // journal files named already
  std::optional<ContainerView> view_;
  FailureReason view_reason_;
  Notices notices_;
};

}  // namespace zelmor

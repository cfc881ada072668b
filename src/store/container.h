// The container of a run: the running program's own file, holding the
// program image, the directory record at magic_production_exe_size and the
// stored texts behind it.
//
// Stored file k's first byte is at (size() - offsets[k]), where size() is
// the container's size taken together with the record under the record
// lock; stored bytes never move, so that position stays true however much
// other runs append later. The file is closed between operations, and opened
// for writing only for the moment of a write: a container open for writing
// cannot be started by anyone, and a reader needs only read permission.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/failure_reason.h"
#include "platform/files/file_lock.h"
#include "store/container_journal.h"
#include "store/record.h"
#include "store/record_merge.h"

namespace zelmor {

class Container {
 public:
  Container(std::string exe_name, int64_t magic_production_exe_size);
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  const std::string& path() const { return exe_name_; }
  int64_t magic_production_exe_size() const { return magic_production_exe_size_; }
  int64_t size() const { return container_size_; }
  int64_t data_start(int k) const { return container_size_ - file_record[k].offset; }
  // The container's file binding, for the modes that copy bytes in or out.
  DosFile& file() { return thisfile_; }

  // Reads the record and the container's size together under a shared lock
  // (waiting as `wait` says) and counts no_files; decides once whether this
  // run may write the container. Ends the run with kReadError on any failure
  // (missing, unreadable or too short a container). An interrupted change is
  // recovered first (see ContainerJournal).
  void read(const LockWait& wait = {});

  // False when this user cannot write the container (its permissions, a
  // read-only mount): the run reads it and writes nothing.
  bool writable() const { return writable_; }
  // Why the container cannot be written; empty while it can.
  const FailureReason& read_only_reason() const { return read_only_reason_; }
  // The entries in memory differ from the record as this run last read or
  // wrote it.
  bool changed() const;

  // Reads the record and the size again, without taking a lock: for a writer
  // that already holds the container's exclusive lock. Ends the run with
  // kReadError on failure.
  void reload();

  // Writes the whole in-memory record at magic_production_exe_size and leaves
  // the file closed; the journal begun for this change (or begun here) is
  // then removed. Ends the run with kReadError (cannot open),
  // kExeDamaged (disk full) or kWriteError (any other failure).
  void write();

  // The catalogue's write of what this run changed. Under the container's
  // exclusive lock (waiting as `wait` says) the current record is read; when
  // another run has changed the container meanwhile, this run's changes are
  // merged into its record (merge_changes, made again in order by `reorder`)
  // and that is written and becomes the record in memory. Nothing is written
  // when nothing changed, nor into a container this run cannot write (the
  // changes then stay in memory only).
  void write_changes(const LockWait& wait = {}, const Reorder& reorder = {});

  // The record write of a container this run has just made: nobody relies
  // on its record yet, so there is nothing to roll back to.
  void write_new();

  // Before the first change in place: the rollback journal of the container
  // as it was last read, under the exclusive lock the caller holds.
  void before_change();
  // The same before the first append, except that a disk without room for
  // even the journal is the caller's to report: the reason is returned and
  // nothing is written.
  [[nodiscard]] std::optional<FailureReason> before_append();
  // True when an interrupted change could not be rolled back and the
  // container is read as it was before it: such a run never changes it.
  bool reading_through_journal() const { return journal_.reading_through(); }
  // Lines for standard error once the terminal is given back.
  Notices& notices() { return journal_.notices(); }

  // `appended` bytes were added behind the stored texts: every entry in use
  // now lies that much further from the end, and the container is larger.
  void note_appended(int64_t appended);

  // The entries in memory; the modes edit them and then write.
  file_record_type file_record = blank_record();
  int16_t no_files = 0;

 private:
  void read_record_bytes();
  void write_open_record();

  std::string exe_name_;
  int64_t magic_production_exe_size_ = 0;  // size of the program image = record position
  int64_t container_size_ = 0;             // taken with the record, under its lock
  RecordBytes record_on_disk_{};           // the record as this run last read or wrote it
  bool writable_ = true;                   // decided by read()
  FailureReason read_only_reason_;
  DosFile thisfile_;
  // The container's file as the host names it, looked up once through the
  // DOS view: the locks and the write check use it as it stands.
  std::string host_path_;
  ContainerJournal journal_;
};

}  // namespace zelmor

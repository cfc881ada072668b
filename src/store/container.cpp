// The writes of the container. The record is read once at start under a
// shared lock, together with the container's size, because stored files are
// located from the end of the container: a size and a record taken at
// different moments would misplace every entry once another run has appended.
#include "store/container.h"

#include "platform/files/disk_sync.h"
#include "platform/files/io_result.h"
#include "store/compaction.h"
#include "store/exit_code.h"

namespace zelmor {

// Writes the in-memory record into the open container and closes it.
void Container::write_open_record() {
  const FailureReason& why = file_.last_failure();
  ok_or_end_run(file_.Seek(image_size_), ExitCode::kWriteError, why);
  const RecordBytes bytes = encode_record(entries_.record());
  const int16_t io_result = file_.BlockWrite(bytes.data(), kRecordSize);
  ok_or_end_run(io_result,
                io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError,
                why);
  ok_or_end_run(file_.Close(), ExitCode::kWriteError, why);
  record_on_disk_ = bytes;
}

void Container::reload_or_end_run() {
  remove_left_compactions(host_path_);
  LibraryReader::reload_or_end_run();
}

// The steps in the order a power cut needs, each on the disk before the
// next relies on it: the journal (with its name), the journal's word on the
// record to come, then the record, then the journal's removal. The texts
// appended and the record are synced together, in one sync: until the
// journal goes, any of them the disk lost is rolled back with the rest. The
// container is open for writing for the record's write alone: while it is,
// nobody can start the library.
void Container::write_or_end_run() {
  hold_or_end_run();
  const RecordBytes record = encode_record(entries_.record());
  static_cast<void>(journal_.before_change(container_size_, record_on_disk_,
                                           ContainerJournal::Change::kRecordOnly, &record));
  journal_.before_record_write_or_end_run(record);
  if (const int16_t opened = open_file(OpenMode::kReadWrite)) {
    const FailureReason why = file_.last_failure();
    if (!appended_unsynced_) journal_.abandon_unwritten();
    ok_or_end_run(opened, ExitCode::kReadError, why);
  }
  write_open_record();
  sync_or_end_run();
  journal_.after_record_write_or_end_run();
}

// Synced through the held descriptor, which is open for reading only: the
// library stays startable while the disk catches up. Texts appended change
// the file's size (fsync); a record alone is written in place (fdatasync).
void Container::sync_or_end_run() {
  if (!journal_.durable()) return;
  const int fd = held_.descriptor();
  if (const int err = appended_unsynced_ ? disk_sync::whole_file(fd) : disk_sync::file_data(fd)) {
    notices().add("zelmor: " + journal_.journal_path() +
                  ": kept: the next run rolls this change back");
    end_run(ExitCode::kWriteError, FailureReason{host_path_, err});
  }
  appended_unsynced_ = false;
}

void Container::write_new_or_end_run() {
  hold_or_end_run();
  ok_or_end_run(open_file(OpenMode::kReadWrite), ExitCode::kReadError, file_.last_failure());
  write_open_record();
  appended_unsynced_ = false;
}

void Container::before_change_or_end_run() {
  (void)journal_.before_change(container_size_, record_on_disk_);
}

std::optional<FailureReason> Container::before_append() {
  return journal_.before_change(container_size_, record_on_disk_,
                                ContainerJournal::Change::kAppending);
}

bool Container::changed() const {
  return entries_.record() != decode_record(record_on_disk_);
}

void Container::write_changes_or_end_run(const Reorder& reorder) {
  if (!writable_ || !changed()) return;
  FileLock lock;
  this->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  const EntryList as_read(decode_record(record_on_disk_));
  const EntryList mine = entries_;
  const int64_t size_as_read = container_size_;
  const RecordBytes bytes_as_read = record_on_disk_;
  reload_or_end_run();
  if (container_size_ == size_as_read && record_on_disk_ == bytes_as_read) {
    entries_ = mine;  // nobody else wrote: this run's record stands as it is
  } else {
    entries_ = merge_changes(as_read, mine, entries_, reorder);
  }
  write_or_end_run();
}

void Container::note_appended(int64_t appended) {
  entries_.note_appended(appended);
  container_size_ += appended;
  if (appended != 0) appended_unsynced_ = true;
}

}  // namespace zelmor

// The writes of the container. The record is read once at start under a
// shared lock, together with the container's size, because stored files are
// located from the end of the container: a size and a record taken at
// different moments would misplace every entry once another run has appended.
#include "store/container.h"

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

void Container::write_or_end_run() {
  hold_or_end_run();
  ok_or_end_run(open_file(OpenMode::kReadWrite), ExitCode::kReadError, file_.last_failure());
  before_change_or_end_run();
  journal_.before_record_write_or_end_run(encode_record(entries_.record()));
  write_open_record();
  journal_.after_record_write_or_end_run();
}

void Container::write_new_or_end_run() {
  hold_or_end_run();
  ok_or_end_run(open_file(OpenMode::kReadWrite), ExitCode::kReadError, file_.last_failure());
  write_open_record();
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
}

}  // namespace zelmor

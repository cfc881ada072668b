// The record is read once at start under a shared lock, together with the
// container's size, because stored files are located from the end of the
// container: a size and a record taken at different moments would misplace
// every entry once another run has appended.
#include "store/container.h"

#include <cerrno>
#include <utility>

#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"
#include "platform/files/write_access.h"
#include "store/exit_code.h"
#include "store/lock_wait_at_console.h"

namespace zelmor {
namespace {

std::string host_path_or_name(const DosFile& file) {
  const std::string host = file.host_path();
  return host.empty() ? file.name() : host;
}

}  // namespace

Container::Container(std::string exe_name, int64_t magic_production_exe_size)
    : exe_name_(std::move(exe_name)),
      magic_production_exe_size_(magic_production_exe_size),
      thisfile_(exe_name_),
      host_path_(host_path_or_name(thisfile_)),
      journal_(host_path_, magic_production_exe_size) {}

// Reads size and record of the container; closes it.
void Container::read_record_bytes() {
  const FailureReason& why = thisfile_.last_failure();
  require_ok(thisfile_.Reset(OpenMode::Read), ExitCode::kReadError, why);
  int64_t size = 0;
  require_ok(thisfile_.FileSize(size), ExitCode::kReadError, why);
  require_ok(thisfile_.Seek(magic_production_exe_size_), ExitCode::kReadError, why);
  RecordBytes bytes{};
  uint32_t got = 0;
  int16_t io_result = thisfile_.BlockRead(bytes.data(), kRecordSize, got);
  if (io_result == io::kOk && got != kRecordSize) {
    end_the_run(code_value(ExitCode::kReadError),
                thisfile_.host_path() + ": too short to hold a library record");
  }
  require_ok(io_result, ExitCode::kReadError, why);
  require_ok(thisfile_.Close(), ExitCode::kReadError, why);
  journal_.read_through(size, bytes);

  container_size_ = size;
  record_on_disk_ = bytes;
  file_record = decode_record(bytes);
  no_files = count_files(file_record);
}

// Writes the in-memory record into the open container and closes it.
void Container::write_open_record() {
  const FailureReason& why = thisfile_.last_failure();
  require_ok(thisfile_.Seek(magic_production_exe_size_), ExitCode::kWriteError, why);
  const RecordBytes bytes = encode_record(file_record);
  const int16_t io_result = thisfile_.BlockWrite(bytes.data(), kRecordSize);
  require_ok(io_result,
             io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError, why);
  require_ok(thisfile_.Close(), ExitCode::kWriteError, why);
  record_on_disk_ = bytes;
}

void Container::read(const LockWait& wait) {
  journal_.recover();
  FileLock lock;
  lock_container(lock, host_path_, FileLock::Mode::Shared, wait, ExitCode::kReadError,
                 PathForm::kHost);
  read_record_bytes();
  lock.release();
  read_only_reason_ = {};
  writable_ = can_write_file(host_path_, &read_only_reason_, PathForm::kHost);
  if (writable_ && journal_.reading_through()) {
    // An interrupted change this run could not roll back: its appends would
    // land behind bytes the record it reads does not count.
    writable_ = false;
    read_only_reason_ = {journal_.journal_path(), EACCES};
  }
}

void Container::reload() {
  journal_.recover_locked();
  read_record_bytes();
}

void Container::write() {
  require_ok(thisfile_.Reset(), ExitCode::kReadError, thisfile_.last_failure());
  before_change();
  journal_.before_record_write(encode_record(file_record));
  write_open_record();
  journal_.after_record_write();
}

void Container::write_new() {
  require_ok(thisfile_.Reset(), ExitCode::kReadError);
  write_open_record();
}

void Container::before_change() {
  (void)journal_.before_change(container_size_, record_on_disk_);
}

std::optional<FailureReason> Container::before_append() {
  return journal_.before_change(container_size_, record_on_disk_,
                                ContainerJournal::Change::Appending);
}

bool Container::changed() const {
  return file_record != decode_record(record_on_disk_);
}

void Container::write_changes(const LockWait& wait, const Reorder& reorder) {
  if (!writable_ || !changed()) return;
  FileLock lock;
  lock_container(lock, host_path_, FileLock::Mode::Exclusive, wait, ExitCode::kWriteError,
                 PathForm::kHost);
  const file_record_type as_read = decode_record(record_on_disk_);
  const file_record_type mine = file_record;
  const int16_t my_count = no_files;
  const int64_t size_as_read = container_size_;
  const RecordBytes bytes_as_read = record_on_disk_;
  reload();
  if (container_size_ == size_as_read && record_on_disk_ == bytes_as_read) {
    file_record = mine;  // nobody else wrote: this run's record stands as it is
  } else {
    file_record = merge_changes({as_read, count_files(as_read)}, {mine, my_count},
                                {file_record, no_files}, reorder);
  }
  write();
}

void Container::note_appended(int64_t appended) {
  for (int x = 1; x <= no_files; ++x) {
    file_record[x].offset = static_cast<int32_t>(file_record[x].offset + appended);
  }
  container_size_ += appended;
}

}  // namespace zelmor

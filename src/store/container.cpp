// The record is read once at start under a shared lock, together with the
// container's size, because stored files are located from the end of the
// container: a size and a record taken at different moments would misplace
// every entry once another run has appended.
#include "store/container.h"

#include <utility>

#include "platform/files/file_lock.h"
#include "platform/files/io_result.h"
#include "store/exit_code.h"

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
      journal_(host_path_or_name(thisfile_), magic_production_exe_size) {}

// Reads size and record of the container; closes it.
void Container::read_record_bytes() {
  require_ok(thisfile_.Reset(OpenMode::Read), ExitCode::kReadError);
  int64_t size = 0;
  require_ok(thisfile_.FileSize(size), ExitCode::kReadError);
  require_ok(thisfile_.Seek(magic_production_exe_size_), ExitCode::kReadError);
  RecordBytes bytes{};
  uint32_t got = 0;
  int16_t io_result = thisfile_.BlockRead(bytes.data(), kRecordSize, got);
  if (io_result == io::kOk && got != kRecordSize) io_result = io::kDiskReadError;
  require_ok(io_result, ExitCode::kReadError);
  require_ok(thisfile_.Close(), ExitCode::kReadError);
  journal_.read_through(size, bytes);

  container_size_ = size;
  record_on_disk_ = bytes;
  file_record = decode_record(bytes);
  no_files = count_files(file_record);
}

// Writes the in-memory record into the open container and closes it.
void Container::write_open_record() {
  require_ok(thisfile_.Seek(magic_production_exe_size_), ExitCode::kWriteError);
  const RecordBytes bytes = encode_record(file_record);
  const int16_t io_result = thisfile_.BlockWrite(bytes.data(), kRecordSize);
  require_ok(io_result,
             io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError);
  require_ok(thisfile_.Close(), ExitCode::kWriteError);
  record_on_disk_ = bytes;
}

void Container::read() {
  journal_.recover();
  FileLock lock;
  require_ok(lock.acquire(exe_name_, FileLock::Mode::Shared), ExitCode::kReadError);
  read_record_bytes();
  lock.release();
}

void Container::reload() {
  journal_.recover_locked();
  read_record_bytes();
}

void Container::write() {
  require_ok(thisfile_.Reset(), ExitCode::kReadError);
  before_change();
  write_open_record();
  journal_.after_record_write();
}

void Container::write_new() {
  require_ok(thisfile_.Reset(), ExitCode::kReadError);
  write_open_record();
}

void Container::before_change() {
  journal_.before_change(container_size_, record_on_disk_);
}

void Container::write_if_unchanged() {
  FileLock lock;
  require_ok(lock.acquire(exe_name_, FileLock::Mode::Exclusive), ExitCode::kWriteError);
  require_ok(thisfile_.Reset(), ExitCode::kReadError);

  int64_t size = 0;
  RecordBytes on_disk{};
  uint32_t got = 0;
  const bool same = thisfile_.FileSize(size) == 0 && size == container_size_ &&
                    thisfile_.Seek(magic_production_exe_size_) == 0 &&
                    thisfile_.BlockRead(on_disk.data(), kRecordSize, got) == 0 &&
                    got == kRecordSize && on_disk == record_on_disk_;
  if (!same) {
    // Another run changed the container: our record would misplace its entries.
    thisfile_.Close();
    end_run(ExitCode::kWriteError);
  }
  before_change();
  write_open_record();
  journal_.after_record_write();
}

void Container::note_appended(int64_t appended) {
  for (int x = 1; x <= no_files; ++x) {
    file_record[x].offset = static_cast<int32_t>(file_record[x].offset + appended);
  }
  container_size_ += appended;
}

}  // namespace zelmor

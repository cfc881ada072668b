// Every open of the container after the first goes through the held
// descriptor (HeldFile::reopen_path), so the journal's recovery, the record,
// the stored texts and the write check all see the one file the run holds.
#include "store/library_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files/io_result.h"
#include "platform/files/write_access.h"
#include "platform/process/self_image.h"
#include "store/library_file.h"

namespace zelmor {
namespace {

std::string host_path_or_name(const std::string& name) {
  const std::string host = DosFile(name).host_path();
  // Falls back to the name as given when no host path comes out, so later messages and opens still
  // have something to name.
  return host.empty() ? name : host;
}

std::string resolved_or_given(const HeldFile& file) {
  const std::string resolved = file.resolved_path();
  return resolved.empty() ? file.path() : resolved;
}

}  // namespace

// host_path_ is built from path_, and journal_ from host_path_, so the class must declare them in
// that order. The argument has been moved from by then, which is why path_ is read instead.
LibraryReader::LibraryReader(std::string path, int64_t image_size,
                             std::optional<FileIdentity> started)
    : path_(std::move(path)),
      image_size_(image_size),
      started_(started),
      host_path_(host_path_or_name(path_)),
      journal_(host_path_, image_size) {}

LibraryReader::LibraryReader(HeldFile file, int64_t image_size)
    : path_(resolved_or_given(file)),
      image_size_(image_size),
      host_path_(path_),
      held_(std::move(file)),
      journal_(host_path_, image_size),
      as_data_(true) {
  if (held_.is_open()) journal_.open_container_through(held_.reopen_path());
}

// The first call opens the file and later ones return at once, so any method may call it as its
// first step.
void LibraryReader::hold_or_end_run() {
  if (held_.is_open()) return;
  if (const int err = held_.open(host_path_)) end_run(ExitCode::kReadError, {host_path_, err});
  journal_.open_container_through(held_.reopen_path());
  // The path named another file by the time this run came to open it than
  // the one the user started.
  if (started_ && !held_.identity().same_file(*started_)) {
    held_.close();
    end_the_run(code_value(ExitCode::kReadError), host_path_ + ": " + kLibraryMoved);
  }
}

// Moves the hold to the file the path names now. It must lie on the same device and have the same
// owner, and be a library when read as data, or hold the program's image when check_image asks for
// it. Until every test has passed no member changes, so false leaves the old hold in use.
bool LibraryReader::follow_replacement(bool check_image) {
  HeldFile replacement;
  if (replacement.open_no_follow(host_path_) != 0) return false;
  const FileIdentity now = replacement.identity();
  if (now.device != held_.identity().device || now.owner != held_.identity().owner) return false;
  int64_t image_size = image_size_;
  if (as_data_) {
    const LibraryLook look = look_at_library(replacement);
    if (!look.is_library()) return false;
    image_size = look.image_size;
  } else if (check_image && !holds_program_image(replacement.reopen_path(), image_size_)) {
    return false;
  }
  held_ = std::move(replacement);
  // The journal's path came from the old hold, so it must be set again after the move. The image
  // size is passed on too, as a library read as data may have another one after its replacement.
  journal_.open_container_through(held_.reopen_path());
  image_size_ = image_size;
  journal_.set_image_size(image_size);
  started_ = now;
  return true;
}

void LibraryReader::hold_own_rebuild_or_end_run(ExitCode code) {
  hold_or_end_run();
  // Passes false to leave out the image test for a file this run rebuilt; device and owner are
  // still compared.
  if (!follow_replacement(false)) end_the_run(code_value(code), host_path_ + ": " + kLibraryMoved);
}

void LibraryReader::lock_or_end_run(FileLock& lock, FileLock::Mode mode, ExitCode code) {
  hold_or_end_run();
  // The lock is taken on the held file, but the path may have come to name another one during the
  // wait. So the path is compared after each lock; on a mismatch the lock is released, the hold
  // follows the replacement and the loop tries again. It returns only with a lock on the file the
  // path named at that check.
  for (;;) {
    const int16_t io_result = lock.acquire(held_.reopen_path(), mode, lock_wait_, PathForm::kHost);
    if (io_result == io::kWaitAbandoned) end_the_run();
    if (io_result == io::kWaitTimedOut) {
      end_the_run(code_value(ExitCode::kWaitTimedOut),
                  host_path_ + ": still in use by another run; gave up waiting");
    }
    if (io_result != io::kOk) end_run(code, {host_path_, lock.last_failure().error});
    if (what_path_names(host_path_, held_.identity()) == PathNames::kHeldFile) return;
    lock.release();
    if (!follow_replacement()) {
      end_the_run(code_value(code), host_path_ + ": " + kLibraryMoved);
    }
  }
}

void LibraryReader::read_record_bytes() {
  DosFile file;
  const FailureReason& why = file.last_failure();
  ok_or_end_run(file.OpenHeld(held_, OpenMode::kRead), ExitCode::kReadError, why);
  int64_t size = 0;
  ok_or_end_run(file.FileSize(size), ExitCode::kReadError, why);
  ok_or_end_run(file.Seek(image_size_), ExitCode::kReadError, why);
  RecordBytes bytes{};
  uint32_t got = 0;
  const int16_t io_result = file.BlockRead(bytes.data(), kRecordSize, got);
  // A read that succeeds but stops early has no system error to report, so it gets its own message
  // before the general check.
  if (io_result == io::kOk && got != kRecordSize) {
    end_the_run(code_value(ExitCode::kReadError),
                host_path_ + ": too short to hold a library record");
  }
  ok_or_end_run(io_result, ExitCode::kReadError, why);
  // The journal gets the size and the record before anything is decoded, so the entries, the
  // layout and the hash all start from the same bytes.
  journal_.read_through_or_end_run(size, bytes);
  EntryList entries(decode_record(bytes));
  // The callback reads through the open file, so the layout must be finished before the close
  // below.
  const LibraryLayout layout =
      read_layout([&](int64_t position, size_t count) { return read_at(file, position, count); },
                  image_size_, size, bytes, entries);
  ok_or_end_run(file.Close(), ExitCode::kReadError, why);
  if (layout.extension_status == ExtensionStatus::kValid) {
    apply_extension(layout.extension, entries);
  }

  // All members are set together, after the last step that can end the run. entries_ and
  // entries_on_disk_ start out equal.
  container_size_ = size;
  record_on_disk_ = bytes;
  layout_ = layout;
  entries_ = entries;
  entries_on_disk_ = entries;
}

std::vector<uint8_t> LibraryReader::read_at(DosFile& file, int64_t position, size_t count) const {
  std::vector<uint8_t> bytes(count);
  uint32_t got = 0;
  // The count is tested before it is narrowed to 32 bits. A failure gives an empty vector, and a
  // read that meets the end gives the bytes it got.
  if (position < 0 || count > UINT32_MAX || file.Seek(position) != io::kOk ||
      file.BlockRead(bytes.data(), static_cast<uint32_t>(count), got) != io::kOk) {
    return {};
  }
  bytes.resize(got);
  journal_.read_through(position, bytes);
  return bytes;
}

CopyBuffer& LibraryReader::copy_buffer() {
  // A buffer handed in goes first; the reader's own is allocated at the first call that needs it
  // and then reused.
  if (buffer_ != nullptr) return *buffer_;
  if (!own_buffer_.allocated()) own_buffer_.allocate();
  return own_buffer_;
}

std::optional<Checksum128> LibraryReader::checksum_of_stored(int64_t start, int64_t size,
                                                             FailureReason* why) {
  CopyBuffer& buffer = copy_buffer();
  ChecksumStream sum;
  DosFile file;
  const auto failed = [&file, why](int16_t) -> std::optional<Checksum128> {
    // The reason is copied before the close, while it still belongs to the step that failed.
    if (why != nullptr) *why = file.last_failure();
    if (file.is_open()) file.CloseGivenUp();
    return std::nullopt;
  };
  // An empty text gets the checksum of no bytes, without opening the file.
  if (size == 0) return sum.result();
  if (const int16_t code = open_held(file, OpenMode::kRead)) return failed(code);
  if (const int16_t code = file.Seek(start)) return failed(code);
  for (int64_t left = size; left > 0;) {
    // Full blocks until less than one is left: a text of two and a half blocks takes three reads,
    // the last of half a block.
    const auto want = static_cast<uint32_t>(std::min<int64_t>(kBlockSize, left));
    if (const int16_t code = file.BlockRead(buffer.data(), want)) return failed(code);
    sum.add({buffer.data(), want});
    left -= want;
  }
  file.CloseUnwritten();
  return sum.result();
}

void LibraryReader::read_or_end_run() {
  hold_or_end_run();
  if (journal_.may_be_pending()) {
    if (move_to_copy_) move_to_copy_();
    // The inner scope ends this lock's life before the shared one is asked for below.
    FileLock lock;
    this->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kReadError);
    journal_.recover_locked_or_end_run();
  }
  FileLock lock;
  this->lock_or_end_run(lock, FileLock::Mode::kShared, ExitCode::kReadError);
  read_record_bytes();
  lock.release();
  read_only_reason_ = {};
  writable_ = can_write_file(held_.reopen_path(), &read_only_reason_, PathForm::kHost);
  // A file that cannot be written only because it is in use still counts as writable when
  // move_to_copy_ is set.
  if (!writable_ && move_to_copy_ && read_only_reason_.in_use()) {
    writable_ = true;
    read_only_reason_ = {};
  }
  // The test ran on the reopen path; the reason shown should name the library's own path.
  if (!writable_) read_only_reason_.path = host_path_;
  if (writable_ && journal_.reading_through()) {
    // An interrupted change this run could not roll back: its appends would
    // land behind bytes the record it reads does not count.
    writable_ = false;
    read_only_reason_ = journal_.read_through_reason();
  }
}

// Takes no lock itself, unlike read_or_end_run, so the caller must already hold one. It leaves
// writable_ and its reason as they were.
void LibraryReader::reload_or_end_run() {
  hold_or_end_run();
  journal_.recover_locked_or_end_run();
  read_record_bytes();
}

int16_t LibraryReader::open_held(DosFile& file, OpenMode mode) const {
  return file.OpenHeld(held_, mode);
}

// On success the file is open at the entry's first byte and the caller closes it; on every failure
// after the open it is closed here. An unsound span is answered with its own code before any read.
int16_t LibraryReader::open_entry(int k, DosFile& file) const {
  const EntrySpan span = entry_span(k);
  if (!span.sound()) {
    if (file.is_open()) file.CloseGivenUp();
    return span.io_result();
  }
  if (const int16_t code = open_held(file, OpenMode::kRead)) return code;
  if (const int16_t code = file.Seek(span.start)) {
    file.CloseGivenUp();
    return code;
  }
  return io::kOk;
}

}  // namespace zelmor

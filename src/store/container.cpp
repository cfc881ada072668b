// The writes of the container. The record is read once at start under a
// shared lock, together with the container's size, because stored files are
// located from the end of the container: a size and a record taken at
// different moments would misplace every entry once another run has appended.
//
// A change writes the record, the header and the extension together, under
// one journal that holds their bytes before and after, so a run stopped at
// any instant leaves either the library as it was or the library as changed.
#include "store/container.h"

#include <cstdio>

#include "platform/files/disk_sync.h"
#include "platform/files/host_file.h"
#include "platform/files/io_result.h"
#include "store/compaction.h"
#include "store/disk_room.h"
#include "store/exit_code.h"
#include "store/library_extension.h"
#include "store/library_header.h"

namespace zelmor {
namespace {

// A number of bytes as a person reads it: "512 bytes", "2.0 kB", "1.4 GB".
std::string amount_of_bytes(int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  double amount = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  while (amount >= 999.95 && unit + 1 < std::size(kUnits)) {
    amount /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", amount, kUnits[unit]);
  return text;
}

}  // namespace

void Container::write_open_or_end_run(const std::vector<BytesAt>& writes) {
  const FailureReason& why = file_.last_failure();
  for (const BytesAt& w : writes) {
    ok_or_end_run(file_.Seek(w.position), ExitCode::kWriteError, why);
    const int16_t io_result =
        file_.BlockWrite(w.bytes.data(), static_cast<uint32_t>(w.bytes.size()));
    ok_or_end_run(io_result,
                  io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError,
                  why);
  }
}

void Container::reload_or_end_run() {
  remove_left_compactions(host_path_);
  LibraryReader::reload_or_end_run();
}

// The steps in the order a power cut needs, each on the disk before the
// next relies on it: the journal (with its name and the bytes it may
// rewrite in place), the checksums an earlier version's texts lack, the
// journal's word on every write in place to come, then the extension, the
// header and the record, then the journal's removal. The bytes appended and
// the writes in place are synced together, in one sync: until the journal
// goes, any of them the disk lost is rolled back with the rest. The
// container is open for writing for its writes alone (and the announcement
// between the room reserved for them and them): while it is, nobody can
// start the library.
void Container::write_or_end_run() {
  hold_or_end_run();
  std::optional<LibraryWrites> planned;
  if (journal_.change_begun()) {
    complete_checksums_or_end_run();
  } else {
    complete_checksums_or_end_run();  // only reads: before anything is journaled
    if (extension_in_place()) {
      planned = begin_announced_or_end_run();
    } else {
      before_change_or_end_run();
    }
  }
  if (const int16_t opened = open_file(OpenMode::kReadWrite)) {
    const FailureReason why = file_.last_failure();
    if (!appended_unsynced_) journal_.abandon_unwritten();
    ok_or_end_run(opened, ExitCode::kReadError, why);
  }
  write_library_or_end_run(planned ? *planned : plan_writes(append_extension()));
  sync_or_end_run();
  journal_.after_record_write_or_end_run();
}

// Synced through the held descriptor, which is open for reading only: the
// library stays startable while the disk catches up. Bytes appended change
// the file's size (fsync); writes in place alone keep it (fdatasync).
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

void Container::complete_checksums_or_end_run() {
  int texts = 0;
  int64_t bytes = 0;
  for (int k = 1; k <= entries_.count(); ++k) {
    if (entries_[k].checksum || !entry_span(k).sound()) continue;
    ++texts;
    bytes += entry_span(k).size;
  }
  if (texts == 0) return;
  if (step_notice_.begin) {
    step_notice_.begin((texts == 1
                            ? "computing the checksum of 1 text ("
                            : "computing checksums of " + std::to_string(texts) + " texts (") +
                       amount_of_bytes(bytes) + ")...");
  }
  for (int k = 1; k <= entries_.count(); ++k) {
    if (entries_[k].checksum || !entry_span(k).sound()) continue;
    const EntrySpan span = entry_span(k);
    const std::optional<Checksum128> sum = checksum_of_stored(span.start, span.size);
    if (!sum) {
      end_the_run(code_value(ExitCode::kReadError),
                  host_path_ + ": cannot read the texts to compute their checksums");
    }
    entries_.set_checksum(k, sum);
  }
  if (step_notice_.end) step_notice_.end();
}

std::vector<JournalRegion> Container::regions_on_disk() {
  std::vector<JournalRegion> regions;
  DosFile file;
  const FailureReason& why = file.last_failure();
  ok_or_end_run(open_held(file, OpenMode::kRead), ExitCode::kReadError, why);
  for (const ByteRange& range : rewritten_in_place(layout_, image_size_, container_size_)) {
    if (range.position == image_size_) continue;  // the record, which the journal holds anyway
    std::vector<uint8_t> bytes(static_cast<size_t>(range.length));
    ok_or_end_run(file.Seek(range.position), ExitCode::kReadError, why);
    ok_or_end_run(file.BlockRead(bytes.data(), static_cast<uint32_t>(bytes.size())),
                  ExitCode::kReadError, why);
    regions.push_back({range.position, std::move(bytes), {}});
  }
  file.CloseUnwritten();
  return regions;
}

bool Container::extension_in_place() const {
  return layout_.has_header() || (layout_.extension_status == ExtensionStatus::kValid &&
                                  layout_.extension_end() == container_size_);
}

// Appended anew: the one before, where there was one, is free space now. A
// library whose texts lie so far from its end that an extension behind them
// would carry an offset past 31 bits goes on without one, and so does a
// change on a disk without room for it: the change itself needs none.
bool Container::append_extension() {
  return !extension_in_place() && entries_.offsets_fit_after(kExtensionSize) &&
         !reserve_disk_room(file_, static_cast<int64_t>(kExtensionSize));
}

Container::LibraryWrites Container::plan_writes(bool append) {
  LibraryWrites plan;
  plan.extension_at = layout_.extension_at;
  if (append) {
    plan.extension_at = container_size_;
    note_appended(static_cast<int64_t>(kExtensionSize));
  }
  plan.with_extension = append || extension_in_place();
  plan.record = encode_record(entries_.record());
  const uint64_t hash = record_hash64(plan.record);
  const int64_t end = layout_.area.end;
  if (plan.with_extension) {
    plan.writes.push_back({plan.extension_at, encode_extension(entries_, end, hash, image_size_)});
  }
  if (layout_.has_header()) {
    plan.header = LibraryHeader{end, plan.extension_at, static_cast<int64_t>(kExtensionSize), hash};
    const HeaderBytes bytes = encode_header(*plan.header, image_size_);
    plan.writes.push_back({header_position(image_size_), {bytes.begin(), bytes.end()}});
  }
  plan.writes.push_back({image_size_, {plan.record.begin(), plan.record.end()}});
  return plan;
}

Container::LibraryWrites Container::begin_announced_or_end_run() {
  std::vector<JournalRegion> regions = regions_on_disk();
  LibraryWrites plan = plan_writes(false);
  for (JournalRegion& r : regions) r.new_bytes = overlaid(r.position, r.old_bytes, plan.writes);
  static_cast<void>(journal_.before_change(container_size_, record_on_disk_, regions,
                                           ContainerJournal::Change::kRecordOnly, &plan.record));
  return plan;
}

void Container::write_library_or_end_run(const LibraryWrites& plan) {
  std::vector<std::vector<uint8_t>> announced;
  for (const JournalRegion& r : journal_.journaled_regions()) {
    announced.push_back(overlaid(r.position, r.old_bytes, plan.writes));
  }
  journal_.before_writes_in_place_or_end_run(plan.record, announced);
  write_open_or_end_run(plan.writes);
  ok_or_end_run(file_.Close(), ExitCode::kWriteError, file_.last_failure());
  record_on_disk_ = plan.record;
  entries_on_disk_ = entries_;
  layout_ =
      layout_as_written(image_size_, container_size_, plan.header, plan.extension_at,
                        plan.with_extension ? plan.writes.front().bytes : std::vector<uint8_t>{});
}

void Container::before_change_or_end_run() {
  if (journal_.change_begun()) return;
  (void)journal_.before_change(container_size_, record_on_disk_, regions_on_disk());
}

std::optional<FailureReason> Container::before_append() {
  if (!journal_.change_begun()) {
    if (auto no_room = journal_.before_change(container_size_, record_on_disk_, regions_on_disk(),
                                              ContainerJournal::Change::kAppending)) {
      return no_room;
    }
  }
  start_library_or_end_run();
  bring_to_library_end_or_end_run();
  return std::nullopt;
}

void Container::start_library_or_end_run() {
  if (layout_.has_header() || container_size_ != header_position(image_size_)) return;
  const int64_t extension_at = behind_header(image_size_);
  const int64_t end = extension_at + static_cast<int64_t>(kExtensionSize);
  // As it stands until the change's record write: the record on disk, no
  // text behind it.
  const uint64_t hash = record_hash64(record_on_disk_);
  const LibraryHeader header{end, extension_at, static_cast<int64_t>(kExtensionSize), hash};
  const HeaderBytes header_bytes = encode_header(header, image_size_);
  const std::vector<uint8_t> extension = encode_extension(entries_on_disk_, end, hash, image_size_);
  std::vector<uint8_t> bytes(header_bytes.begin(), header_bytes.end());
  bytes.insert(bytes.end(), extension.begin(), extension.end());
  ok_or_end_run(open_file(OpenMode::kReadWrite), ExitCode::kReadError, file_.last_failure());
  write_open_or_end_run({{header_position(image_size_), bytes}});
  ok_or_end_run(file_.Close(), ExitCode::kWriteError, file_.last_failure());
  note_appended(end - container_size_);
  layout_ = layout_as_written(image_size_, container_size_, header, extension_at, extension);
}

void Container::bring_to_library_end_or_end_run() {
  if (!layout_.header_in_force || container_size_ == layout_.area.end) return;
  if (container_size_ > layout_.area.end) {
    entries_.note_appended(container_size_ - layout_.area.end);
    layout_.area.end = container_size_;
    return;
  }
  ok_or_end_run(open_file(OpenMode::kReadWrite), ExitCode::kReadError, file_.last_failure());
  if (const int err = host::truncate_descriptor(file_.native_handle(), layout_.area.end)) {
    file_.CloseGivenUp();
    end_run(ExitCode::kWriteError, FailureReason{host_path_, err});
  }
  ok_or_end_run(file_.Close(), ExitCode::kWriteError, file_.last_failure());
  container_size_ = layout_.area.end;
  layout_.area.present = container_size_;
  appended_unsynced_ = true;
}

bool Container::changed() const {
  return entries_ != entries_on_disk_;
}

void Container::write_changes_or_end_run(const Reorder& reorder) {
  if (!writable_ || !changed()) return;
  FileLock lock;
  this->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
  const EntryList as_read = entries_on_disk_;
  const EntryList mine = entries_;
  const int64_t size_as_read = container_size_;
  reload_or_end_run();
  if (container_size_ == size_as_read && entries_on_disk_ == as_read) {
    entries_ = mine;  // nobody else wrote: this run's record stands as it is
  } else {
    entries_ = merge_changes(as_read, mine, entries_, reorder);
  }
  write_or_end_run();
}

void Container::note_appended(int64_t appended) {
  entries_.note_appended(appended);
  container_size_ += appended;
  layout_.area.end += appended;
  layout_.area.present += appended;
  if (appended != 0) appended_unsynced_ = true;
}

}  // namespace zelmor

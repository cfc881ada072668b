// The journal's encoding, its judgement and its steps on disk. Every step
// goes through the host-file primitives, so the fault seam reaches each of
// them. A failed begin removes what it wrote; the only journal it can leave
// behind (the directory sync failed, and then the removal too) describes the
// container exactly as it still is, so restoring from it changes nothing.
#include "store/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelmor {
namespace {

constexpr char kMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '2'};
constexpr char kOldMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '1'};
constexpr size_t kImageSizeAt = 8;
constexpr size_t kOldSizeAt = 16;
constexpr size_t kDeviceAt = 24;
constexpr size_t kInodeAt = 32;
constexpr size_t kRecordAt = 40;
constexpr size_t kNewRecordHashAt = kRecordAt + kRecordSize;
constexpr size_t kChecksumAt = kNewRecordHashAt + 8;
constexpr size_t kOldRecordAt = 24;
constexpr size_t kOldChecksumAt = kOldRecordAt + kRecordSize;

constexpr const char* kSuffix = ".zelmor-journal";
constexpr const char* kTempSuffix = ".zelmor-journal-new";

uint64_t fnv1a64(const uint8_t* data, size_t n) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void put64(uint8_t* out, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get64(const std::vector<uint8_t>& in, size_t at) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
  return value;
}

// Reasons a directory cannot hold a journal at all, as opposed to a failure
// of this attempt.
bool cannot_hold_journal(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG;
}

bool no_room(int err) {
  return err == ENOSPC || err == EDQUOT;
}

bool decode(const std::vector<uint8_t>& bytes, JournalImage& image) {
  if (bytes.size() == kJournalSize && std::memcmp(bytes.data(), kMagic, 8) == 0 &&
      get64(bytes, kChecksumAt) == fnv1a64(bytes.data(), kChecksumAt)) {
    image.device = get64(bytes, kDeviceAt);
    image.inode = get64(bytes, kInodeAt);
    image.new_record_hash = get64(bytes, kNewRecordHashAt);
    std::copy_n(bytes.begin() + kRecordAt, kRecordSize, image.old_record.begin());
  } else if (bytes.size() == kOldJournalSize && std::memcmp(bytes.data(), kOldMagic, 8) == 0 &&
             get64(bytes, kOldChecksumAt) == fnv1a64(bytes.data(), kOldChecksumAt)) {
    image.old_format = true;
    std::copy_n(bytes.begin() + kOldRecordAt, kRecordSize, image.old_record.begin());
  } else {
    return false;
  }
  image.image_size = static_cast<int64_t>(get64(bytes, kImageSizeAt));
  image.old_size = static_cast<int64_t>(get64(bytes, kOldSizeAt));
  return true;
}

bool fits(const JournalImage& image, const ContainerState& container) {
  return image.image_size == container.image_size && container.image_size > 0 &&
         image.old_size >= container.image_size + static_cast<int64_t>(kRecordSize) &&
         image.old_size <= container.file.size;
}

// Sectors of the file: a process killed inside the write of the record stops
// between two pages of it, as the kernel copies a buffer in page by page; a
// power cut between two sectors, the disk's unit of writing. Either leaves
// the announced record up to a sector start and the old record from there
// (pages are a multiple of sectors, so every cut lies on one of these).
constexpr int64_t kFileSector = 512;

// The record on disk is the old record from a sector start inside it on:
// the record write the journal announced was cut short there.
bool cut_short(const JournalImage& image, const RecordBytes& on_disk) {
  const int64_t first_cut = kFileSector - image.image_size % kFileSector;
  for (int64_t cut = first_cut; cut < static_cast<int64_t>(kRecordSize); cut += kFileSector) {
    if (std::equal(on_disk.begin() + cut, on_disk.end(), image.old_record.begin() + cut)) {
      return true;
    }
  }
  return false;
}

// The record on disk is the one the journal started from, the one its change
// announced before writing it, or that write cut short by a crash.
bool expects(const JournalImage& image, const RecordBytes& on_disk) {
  if (on_disk == image.old_record) return true;
  if (image.new_record_hash == 0) return false;
  return record_hash(on_disk) == image.new_record_hash || cut_short(image, on_disk);
}

bool unique_name_tail(const std::string& tail) {
  return tail.size() == host::kUniqueSuffixLength &&
         std::all_of(tail.begin(), tail.end(), host::unique_suffix_char);
}

}  // namespace

uint64_t record_hash(const RecordBytes& record) {
  return fnv1a64(record.data(), record.size());
}

std::vector<uint8_t> encode_journal(const JournalImage& image) {
  std::vector<uint8_t> bytes(kJournalSize);
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  put64(&bytes[kImageSizeAt], static_cast<uint64_t>(image.image_size));
  put64(&bytes[kOldSizeAt], static_cast<uint64_t>(image.old_size));
  put64(&bytes[kDeviceAt], image.device);
  put64(&bytes[kInodeAt], image.inode);
  std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + kRecordAt);
  put64(&bytes[kNewRecordHashAt], image.new_record_hash);
  put64(&bytes[kChecksumAt], fnv1a64(bytes.data(), kChecksumAt));
  return bytes;
}

std::string why_not_owned(const host::FileFacts& journal, const host::FileFacts& container,
                          unsigned running_user) {
  if (journal.symlink) return "a symbolic link";
  if (!journal.regular) return "not a regular file";
  if (journal.links != 1) return "more than one link to it";
  // A group library's members write it in turn; the group id of the file
  // shows it came from one of them (nobody else may give a file that group).
  const bool group_library = (container.mode & 020) != 0;
  if (journal.uid != container.uid && journal.uid != running_user &&
      !(group_library && journal.gid == container.gid)) {
    return "owned by another user";
  }
  if ((journal.mode & 022) != 0) return "writable by others";
  return {};
}

JournalVerdict judge_journal(const host::FileFacts& journal, const std::vector<uint8_t>& bytes,
                             const ContainerState& container, unsigned running_user) {
  JournalVerdict verdict;
  verdict.why = why_not_owned(journal, container.file, running_user);
  if (!verdict.why.empty()) return verdict;
  if (!decode(bytes, verdict.image)) {
    verdict.why = "damaged";
    return verdict;
  }
  const JournalImage& image = verdict.image;
  if (!image.old_format &&
      (image.device != container.file.device || image.inode != container.file.inode)) {
    verdict.why = "written for another file";
  } else if (!fits(image, container) || !expects(image, container.record)) {
    verdict.why = "does not fit the library as it stands";
  } else {
    verdict.trusted = true;
  }
  return verdict;
}

RollbackJournal::RollbackJournal(std::string container_host_path)
    : container_(std::move(container_host_path)) {
  const size_t slash = container_.rfind('/');
  directory_ = slash == std::string::npos ? "." : slash == 0 ? "/" : container_.substr(0, slash);
  name_ = slash == std::string::npos ? container_ : container_.substr(slash + 1);
}

namespace {

// Where the journal files of the container at `container` lie: its
// directory as written in the path, so a relative container keeps relative
// journal names.
std::string prefix_of(const std::string& container, const std::string& name) {
  return container.substr(0, container.size() - name.size()) + "." + name;
}

// A begin that failed lets go of the file it wrote. The failure it returns is
// the one to report; these steps' own results are not asked for (a journal
// they leave behind describes the container as it still is).
void let_go_of_begun(host::HostFile& file, const std::string& path) {
  static_cast<void>(file.close());
  static_cast<void>(host::remove_file(path));
}

}  // namespace

JournalBeginResult RollbackJournal::begin(const JournalImage& image, bool durable) {
  std::string where = directory_;
  const auto failed = [&where](int err) {
    return JournalBeginResult{cannot_hold_journal(err) ? JournalBegin::kNotProtected
                              : no_room(err)           ? JournalBegin::kNoRoom
                                                       : JournalBegin::kFailed,
                              err, where};
  };
  if (file_.is_open() || !path_.empty()) return {JournalBegin::kFailed, EBUSY, where};
  if (const int err = host::directory_writable(directory_)) return failed(err);
  unsigned container_mode = 0;
  if (const int err = host::permission_bits(container_file(), container_mode)) {
    return {JournalBegin::kFailed, err, container_};
  }
  // Whoever may read the container may read how to recover it; nobody else
  // may write it.
  const unsigned mode = 0600 | (container_mode & 0444);
  written_ = encode_journal(image);
  const std::string prefix = prefix_of(container_, name_);
  std::string temp_path;
  int err = file_.create_unique(prefix + kTempSuffix + ".", mode, temp_path);
  if (err != 0) return failed(err);
  where = temp_path;
  err = file_.write_all(written_.data(), written_.size());
  if (err == 0 && durable) err = file_.sync();
  if (err == 0) err = host::rename_unique(temp_path, prefix + kSuffix + ".", path_);
  if (err != 0) {
    let_go_of_begun(file_, temp_path);
    path_.clear();
    return failed(err);
  }
  if (durable && (err = host::sync_directory(directory_)) != 0) {
    where = directory_;
    // Not known to be on the disk: no change may rely on it. Left behind,
    // it describes the container as it still is, and restoring is harmless.
    let_go_of_begun(file_, path_);
    path_.clear();
    return failed(err);
  }
  return {JournalBegin::kWritten, 0, path_};
}

int RollbackJournal::announce_record(const RecordBytes& record, bool durable) {
  if (!file_.is_open()) return EBADF;
  const uint64_t hash = record_hash(record);
  if (get64(written_, kNewRecordHashAt) == hash) return 0;  // announced at its begin
  // The checksum covers the announcement, so both are written together: 16
  // bytes inside one disk sector.
  put64(&written_[kNewRecordHashAt], hash);
  put64(&written_[kChecksumAt], fnv1a64(written_.data(), kChecksumAt));
  int err = file_.write_at(static_cast<int64_t>(kNewRecordHashAt), &written_[kNewRecordHashAt],
                           kJournalSize - kNewRecordHashAt);
  if (err == 0 && durable) err = file_.sync_data();
  return err;
}

int RollbackJournal::commit(bool durable) {
  // Removed next: the journal's close can lose nothing the change needs.
  static_cast<void>(file_.close());
  if (path_.empty()) return 0;
  if (const int err = host::remove_file(path_)) return err;
  path_.clear();
  return durable ? host::sync_directory(directory_) : 0;
}

int RollbackJournal::find(std::vector<JournalFile>& files) const {
  files.clear();
  const std::string start = "." + name_ + kSuffix;
  std::vector<std::string> names;
  if (const int err = host::names_beginning(directory_, start, names)) return err;
  const std::string shown = prefix_of(container_, name_);
  const std::string temp_start = "." + name_ + kTempSuffix;
  for (const std::string& name : names) {
    const std::string path = shown + name.substr(name_.size() + 1);
    if (name == start || name == temp_start) {
      files.push_back({path, name == temp_start});  // the earlier format's fixed names
    } else if (name.compare(0, temp_start.size() + 1, temp_start + ".") == 0 &&
               unique_name_tail(name.substr(temp_start.size() + 1))) {
      files.push_back({path, true});
    } else if (name.compare(0, start.size() + 1, start + ".") == 0 &&
               unique_name_tail(name.substr(start.size() + 1))) {
      files.push_back({path, false});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const JournalFile& a, const JournalFile& b) { return a.path < b.path; });
  return 0;
}

int RollbackJournal::restore(const JournalImage& image, const std::string& journal_path,
                             bool durable) const {
  int err = 0;
  {
    host::HostFile file;
    if ((err = file.open_existing(container_file())) != 0) return err;
    err = file.truncate(image.old_size);
    if (err == 0) err = file.write_at(image.image_size, image.old_record.data(), kRecordSize);
    const int closed = file.close();
    if (err == 0) err = closed;
  }
  // Synced once closed for writing: open so, the library cannot be started.
  // On the disk before the journal goes, or a power cut could leave the
  // change half undone with nothing left to undo the rest.
  if (err == 0 && durable) err = host::sync_file(container_file());
  if (err != 0) return err;
  if ((err = host::remove_file(journal_path)) != 0) return err;
  return durable ? host::sync_directory(directory_) : 0;
}

ContainerView view_before_change(const JournalImage& image) {
  return {image.old_size, image.old_record};
}

}  // namespace zelmor

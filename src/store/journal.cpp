// The journal's encoding, its judgement and its steps on disk. Every step
// goes through the host-file primitives, so the fault seam reaches each of
// them. A failed begin removes what it wrote; the only journal it can leave
// behind (the directory sync failed, and then the removal too) describes the
// container exactly as it still is, so restoring from it changes nothing.
#include "store/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include "platform/files/checksum.h"
#include "store/le_bytes.h"

namespace zelmor {
namespace {

constexpr char kMagic3[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '3'};
constexpr char kMagic2[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '2'};
constexpr char kMagic1[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '1'};
// Fields of every format, and of formats 2 and 3.
constexpr size_t kImageSizeAt = 8;
constexpr size_t kOldSizeAt = 16;
constexpr size_t kDeviceAt = 24;
constexpr size_t kInodeAt = 32;
// Format 3.
constexpr size_t kRegionCountAt = 40;
constexpr size_t kRegionTableAt = 48;
constexpr size_t kRegionEntrySize = 16;
// Format 2.
constexpr size_t kRecord2At = 40;
constexpr size_t kNewRecordHash2At = kRecord2At + kRecordSize;
constexpr size_t kChecksum2At = kNewRecordHash2At + 8;
// Format 1.
constexpr size_t kRecord1At = 24;
constexpr size_t kChecksum1At = kRecord1At + kRecordSize;

constexpr const char* kSuffix = ".zelmor-journal";
constexpr const char* kTempSuffix = ".zelmor-journal-new";

// A device writes whole sectors, a kernel whole pages (whole multiples of
// sectors): a write cut short anywhere leaves every sector either old or
// new.
constexpr int64_t kSector = 512;

uint64_t fnv1a64(const uint8_t* data, size_t n) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t get64(const std::vector<uint8_t>& in, size_t at) {
  return le::get64(in.data() + at);
}

uint64_t xxh64_of(const std::vector<uint8_t>& bytes, size_t n) {
  return checksum64(std::span(bytes).first(n));
}

// Reasons a directory cannot hold a journal at all, as opposed to a failure
// of this attempt.
bool cannot_hold_journal(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG;
}

bool no_room(int err) {
  return err == ENOSPC || err == EDQUOT;
}

// Every region of format 3 in file order: the record, then the others.
struct RegionView {
  int64_t position = 0;
  std::span<const uint8_t> old_bytes;
  std::span<const uint8_t> new_bytes;  // empty until announced
};

std::vector<RegionView> all_regions(const JournalImage& image) {
  std::vector<RegionView> all{{image.image_size, image.old_record, {}}};
  if (image.new_record) all[0].new_bytes = *image.new_record;
  for (const JournalRegion& r : image.regions)
    all.push_back({r.position, r.old_bytes, r.new_bytes});
  return all;
}

// The region table of a format 3 journal: positions ascending, none
// overlapping the one before, the record first. False when it does not hold.
bool read_region_table(const std::vector<uint8_t>& bytes, JournalImage& image, size_t& total) {
  const uint64_t count = get64(bytes, kRegionCountAt);
  if (count < 1 || count > kMostJournalRegions ||
      bytes.size() < kRegionTableAt + kRegionEntrySize * count) {
    return false;
  }
  total = 0;
  int64_t free_from = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kRegionTableAt + kRegionEntrySize * i;
    const auto position = static_cast<int64_t>(get64(bytes, at));
    const uint64_t length = get64(bytes, at + 8);
    if (position < free_from || length == 0 || length > kLargestJournal ||
        position > std::numeric_limits<int64_t>::max() - static_cast<int64_t>(kLargestJournal)) {
      return false;
    }
    if (i == 0 && (position != image.image_size || length != kRecordSize)) return false;
    if (i > 0) image.regions.push_back({position, std::vector<uint8_t>(length), {}});
    free_from = position + static_cast<int64_t>(length);
    total += length;
  }
  return total <= kLargestJournal;
}

bool decode3(const std::vector<uint8_t>& bytes, JournalImage& image) {
  if (bytes.size() < kRegionTableAt) return false;
  image.format = JournalFormat::k3;
  image.image_size = static_cast<int64_t>(get64(bytes, kImageSizeAt));
  size_t total = 0;
  if (!read_region_table(bytes, image, total)) return false;
  const size_t old_at = kRegionTableAt + kRegionEntrySize * (image.regions.size() + 1);
  const size_t checksum_at = old_at + total;
  if (bytes.size() < checksum_at + 8 || get64(bytes, checksum_at) != xxh64_of(bytes, checksum_at)) {
    return false;
  }
  image.old_size = static_cast<int64_t>(get64(bytes, kOldSizeAt));
  image.device = get64(bytes, kDeviceAt);
  image.inode = get64(bytes, kInodeAt);
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(old_at), kRecordSize,
              image.old_record.begin());
  size_t at = old_at + kRecordSize;
  for (JournalRegion& r : image.regions) {
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), r.old_bytes.size(),
                r.old_bytes.begin());
    at += r.old_bytes.size();
  }
  // The announcement; one cut short by a crash was never relied on (the
  // writes in place come after it), so the journal stands as not announced.
  const size_t new_at = checksum_at + 8;
  const size_t announced_size = new_at + total + 8;
  if (bytes.size() != announced_size ||
      get64(bytes, announced_size - 8) != xxh64_of(bytes, announced_size - 8)) {
    return true;
  }
  RecordBytes record{};
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(new_at), kRecordSize, record.begin());
  image.new_record = record;
  at = new_at + kRecordSize;
  for (JournalRegion& r : image.regions) {
    r.new_bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                       bytes.begin() + static_cast<ptrdiff_t>(at + r.old_bytes.size()));
    at += r.old_bytes.size();
  }
  return true;
}

bool decode(const std::vector<uint8_t>& bytes, JournalImage& image) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic3, 8) == 0) return decode3(bytes, image);
  if (bytes.size() == kJournal2Size && std::memcmp(bytes.data(), kMagic2, 8) == 0 &&
      get64(bytes, kChecksum2At) == fnv1a64(bytes.data(), kChecksum2At)) {
    image.format = JournalFormat::k2;
    image.device = get64(bytes, kDeviceAt);
    image.inode = get64(bytes, kInodeAt);
    image.new_record_hash = get64(bytes, kNewRecordHash2At);
    std::copy_n(bytes.begin() + kRecord2At, kRecordSize, image.old_record.begin());
  } else if (bytes.size() == kJournal1Size && std::memcmp(bytes.data(), kMagic1, 8) == 0 &&
             get64(bytes, kChecksum1At) == fnv1a64(bytes.data(), kChecksum1At)) {
    image.format = JournalFormat::k1;
    std::copy_n(bytes.begin() + kRecord1At, kRecordSize, image.old_record.begin());
  } else {
    return false;
  }
  image.image_size = static_cast<int64_t>(get64(bytes, kImageSizeAt));
  image.old_size = static_cast<int64_t>(get64(bytes, kOldSizeAt));
  return true;
}

bool fits(const JournalImage& image, const ContainerState& container) {
  if (image.image_size != container.image_size || container.image_size <= 0 ||
      image.old_size < container.image_size + static_cast<int64_t>(kRecordSize) ||
      image.old_size > container.file.size) {
    return false;
  }
  // Bytes rewritten in place lie inside the container as it was.
  return std::all_of(image.regions.begin(), image.regions.end(), [&](const JournalRegion& r) {
    return r.position + static_cast<int64_t>(r.old_bytes.size()) <= image.old_size;
  });
}

// Every sector of the region on disk holds its old bytes or its new ones.
bool sectors_old_or_new(const RegionView& region, std::span<const uint8_t> on_disk) {
  if (on_disk.size() != region.old_bytes.size()) return false;
  size_t i = 0;
  while (i < on_disk.size()) {
    const int64_t at = region.position + static_cast<int64_t>(i);
    const size_t n = std::min(on_disk.size() - i, static_cast<size_t>(kSector - at % kSector));
    const auto disk = on_disk.subspan(i, n);
    const bool as_old = std::equal(disk.begin(), disk.end(), region.old_bytes.begin() + i);
    const bool as_new = !region.new_bytes.empty() &&
                        std::equal(disk.begin(), disk.end(), region.new_bytes.begin() + i);
    if (!as_old && !as_new) return false;
    i += n;
  }
  return true;
}

// Format 2 had no new record to compare with: a record write cut short was
// recognised by the old record from a sector start on. Kept for the
// journals earlier runs left.
bool cut_short(const JournalImage& image, const RecordBytes& on_disk) {
  const int64_t first_cut = kSector - image.image_size % kSector;
  for (int64_t cut = first_cut; cut < static_cast<int64_t>(kRecordSize); cut += kSector) {
    if (std::equal(on_disk.begin() + cut, on_disk.end(), image.old_record.begin() + cut)) {
      return true;
    }
  }
  return false;
}

// The bytes on disk are those the journal started from, those its change
// announced, or a mix of the two that a write cut short leaves.
bool expects(const JournalImage& image, const ContainerState& container) {
  if (image.format != JournalFormat::k3) {
    if (container.record == image.old_record) return true;
    if (image.new_record_hash == 0) return false;
    return record_hash(container.record) == image.new_record_hash ||
           cut_short(image, container.record);
  }
  const std::vector<RegionView> regions = all_regions(image);
  if (!sectors_old_or_new(regions[0], container.record)) return false;
  for (size_t i = 1; i < regions.size(); ++i) {
    if (!container.read_at) return false;
    const std::vector<uint8_t> on_disk =
        container.read_at(regions[i].position, regions[i].old_bytes.size());
    if (!sectors_old_or_new(regions[i], on_disk)) return false;
  }
  return true;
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
  const std::vector<RegionView> regions = all_regions(image);
  std::vector<uint8_t> bytes(kRegionTableAt + kRegionEntrySize * regions.size());
  std::memcpy(bytes.data(), kMagic3, sizeof kMagic3);
  le::put64(&bytes[kImageSizeAt], static_cast<uint64_t>(image.image_size));
  le::put64(&bytes[kOldSizeAt], static_cast<uint64_t>(image.old_size));
  le::put64(&bytes[kDeviceAt], image.device);
  le::put64(&bytes[kInodeAt], image.inode);
  le::put64(&bytes[kRegionCountAt], regions.size());
  for (size_t i = 0; i < regions.size(); ++i) {
    uint8_t* entry = &bytes[kRegionTableAt + kRegionEntrySize * i];
    le::put64(entry, static_cast<uint64_t>(regions[i].position));
    le::put64(entry + 8, regions[i].old_bytes.size());
  }
  const auto seal = [&bytes] {
    const size_t n = bytes.size();
    bytes.resize(n + 8);
    le::put64(&bytes[n], xxh64_of(bytes, n));
  };
  for (const RegionView& r : regions)
    bytes.insert(bytes.end(), r.old_bytes.begin(), r.old_bytes.end());
  seal();
  if (!image.new_record) return bytes;
  for (const RegionView& r : regions)
    bytes.insert(bytes.end(), r.new_bytes.begin(), r.new_bytes.end());
  seal();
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
  if (image.format != JournalFormat::k1 &&
      (image.device != container.file.device || image.inode != container.file.inode)) {
    verdict.why = "written for another file";
  } else if (!fits(image, container) || !expects(image, container)) {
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
  begun_ = image;
  const std::vector<uint8_t> bytes = encode_journal(begun_);
  const std::string prefix = prefix_of(container_, name_);
  std::string temp_path;
  int err = file_.create_unique(prefix + kTempSuffix + ".", mode, temp_path);
  if (err != 0) return failed(err);
  where = temp_path;
  err = file_.write_all(bytes.data(), bytes.size());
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

int RollbackJournal::announce(const RecordBytes& record,
                              const std::vector<std::vector<uint8_t>>& region_bytes, bool durable) {
  if (!file_.is_open()) return EBADF;
  if (region_bytes.size() != begun_.regions.size()) return EINVAL;
  bool as_begun = begun_.new_record == record;
  for (size_t i = 0; i < region_bytes.size(); ++i) {
    if (region_bytes[i].size() != begun_.regions[i].old_bytes.size()) return EINVAL;
    as_begun = as_begun && begun_.regions[i].new_bytes == region_bytes[i];
  }
  if (as_begun) return 0;                // announced at its begin
  if (begun_.new_record) return EINVAL;  // one announcement per journal
  const size_t written = encode_journal(begun_).size();
  begun_.new_record = record;
  for (size_t i = 0; i < region_bytes.size(); ++i) begun_.regions[i].new_bytes = region_bytes[i];
  // Appended behind what was written: until its checksum is whole the
  // journal reads as not announced, which is what it still is.
  const std::vector<uint8_t> bytes = encode_journal(begun_);
  int err =
      file_.write_at(static_cast<int64_t>(written), bytes.data() + written, bytes.size() - written);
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
    for (const JournalRegion& r : image.regions) {
      if (err == 0) err = file.write_at(r.position, r.old_bytes.data(), r.old_bytes.size());
    }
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
  std::vector<JournalRegion> regions;
  for (const JournalRegion& r : image.regions) regions.push_back({r.position, r.old_bytes, {}});
  return {image.old_size, image.old_record, regions};
}

}  // namespace zelmor

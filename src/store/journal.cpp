// The journal's encoding and its steps on disk. Every step goes through the
// host-file primitives, so the fault seam reaches each of them. A failed
// begin removes what it wrote; the only journal it can leave behind (the
// directory sync failed, and then the removal too) describes the container
// exactly as it still is, so restoring from it changes nothing.
#include "store/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/host_file.h"

namespace zelmor {
namespace {

constexpr char kMagic[8] = {'Z', 'E', 'L', 'M', 'O', 'R', 'J', '1'};
constexpr size_t kImageSizeAt = 8;
constexpr size_t kOldSizeAt = 16;
constexpr size_t kRecordAt = 24;
constexpr size_t kChecksumAt = kRecordAt + kRecordSize;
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

void put64(std::vector<uint8_t>& out, size_t at, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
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

bool decode(const std::vector<uint8_t>& bytes, JournalImage& image) {
  if (bytes.size() != kJournalSize) return false;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  if (get64(bytes, kChecksumAt) != fnv1a64(bytes.data(), kChecksumAt)) return false;
  image.image_size = static_cast<int64_t>(get64(bytes, kImageSizeAt));
  image.old_size = static_cast<int64_t>(get64(bytes, kOldSizeAt));
  std::copy_n(bytes.begin() + kRecordAt, kRecordSize, image.old_record.begin());
  return true;
}

bool fits(const JournalImage& image, int64_t image_size, int64_t container_size) {
  return image.image_size == image_size && image_size > 0 &&
         image.old_size >= image_size + static_cast<int64_t>(kRecordSize) &&
         image.old_size <= container_size;
}

}  // namespace

std::vector<uint8_t> encode_journal(const JournalImage& image) {
  std::vector<uint8_t> bytes(kJournalSize);
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  put64(bytes, kImageSizeAt, static_cast<uint64_t>(image.image_size));
  put64(bytes, kOldSizeAt, static_cast<uint64_t>(image.old_size));
  std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + kRecordAt);
  put64(bytes, kChecksumAt, fnv1a64(bytes.data(), kChecksumAt));
  return bytes;
}

std::string journal_path_for(const std::string& container_host_path) {
  const size_t slash = container_host_path.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  return container_host_path.substr(0, name_at) + "." + container_host_path.substr(name_at) +
         kSuffix;
}

RollbackJournal::RollbackJournal(std::string container_host_path)
    : container_(std::move(container_host_path)) {
  const size_t slash = container_.rfind('/');
  directory_ = slash == std::string::npos ? "." : slash == 0 ? "/" : container_.substr(0, slash);
  path_ = journal_path_for(container_);
  temp_path_ = path_.substr(0, path_.size() - std::strlen(kSuffix)) + kTempSuffix;
}

JournalBeginResult RollbackJournal::begin(const JournalImage& image, bool durable) const {
  const auto failed = [](int err) {
    return JournalBeginResult{
        cannot_hold_journal(err) ? JournalBegin::NotProtected : JournalBegin::Failed, err};
  };
  if (const int err = host::directory_writable(directory_)) return failed(err);
  if (const int err = remove_unfinished()) return failed(err);
  unsigned container_mode = 0;
  if (const int err = host::permission_bits(container_file(), container_mode)) {
    return {JournalBegin::Failed, err};
  }
  // Whoever may read the container may read how to recover it.
  const unsigned mode = 0600 | (container_mode & 0444);
  const std::vector<uint8_t> bytes = encode_journal(image);
  int err = 0;
  {
    host::HostFile file;
    if ((err = file.create_exclusive(temp_path_, mode)) != 0) return failed(err);
    err = file.write_all(bytes.data(), bytes.size());
    if (err == 0 && durable) err = file.sync();
    const int closed = file.close();
    if (err == 0) err = closed;
  }
  if (err == 0) err = host::rename_file(temp_path_, path_);
  if (err != 0) {
    host::remove_file(temp_path_);
    return {JournalBegin::Failed, err};
  }
  if (durable && (err = host::sync_directory(directory_)) != 0) {
    // Not known to be on the disk: no change may rely on it. Left behind,
    // it describes the container as it still is, and restoring is harmless.
    host::remove_file(path_);
    return {JournalBegin::Failed, err};
  }
  return {JournalBegin::Written, 0};
}

int RollbackJournal::commit(bool durable) const {
  if (const int err = host::remove_file(path_)) return err;
  return durable ? host::sync_directory(directory_) : 0;
}

JournalFound RollbackJournal::inspect(int64_t image_size, int64_t container_size) const {
  JournalFound found;
  std::vector<uint8_t> bytes;
  // One byte more than a journal holds tells a longer file from a journal.
  if (const int err = host::read_small_file(path_, kJournalSize + 1, bytes)) {
    if (err != ENOENT) found = {JournalFound::Kind::Unreadable, {}, err};
    return found;
  }
  JournalImage image;
  if (!decode(bytes, image) || !fits(image, image_size, container_size)) {
    found.kind = JournalFound::Kind::Damaged;
    return found;
  }
  return {JournalFound::Kind::Valid, image, 0};
}

int RollbackJournal::restore(const JournalImage& image, bool durable) const {
  int err = 0;
  {
    host::HostFile file;
    if ((err = file.open_existing(container_file())) != 0) return err;
    err = file.truncate(image.old_size);
    if (err == 0) err = file.write_at(image.image_size, image.old_record.data(), kRecordSize);
    if (err == 0 && durable) err = file.sync();
    const int closed = file.close();
    if (err == 0) err = closed;
  }
  if (err != 0) return err;
  return commit(durable);
}

int RollbackJournal::remove_unfinished() const {
  const int err = host::remove_file(temp_path_);
  return err == ENOENT ? 0 : err;
}

ContainerView view_before_change(const JournalImage& image) {
  return {image.old_size, image.old_record};
}

}  // namespace zelmor

// The rollback journal of a change to the container in place. Entries are
// found by their distance from the container's end, so its size and its
// record must change together; a run that dies between the two (SIGKILL, a
// crash, a power cut) would leave every entry pointing at the wrong bytes.
// Before the first change a writer records how to undo it; the journal's
// removal after the last change is the commit; whoever next opens the
// container under the writers' lock and finds a journal it trusts restores
// from it before anything else.
//
// Names, beside the container, for a container file named NAME:
//   .NAME.zelmor-journal-new.XXXXXX  being written (a temporary journal)
//   .NAME.zelmor-journal.XXXXXX      complete: a change is under way
// XXXXXX is six random letters and digits, the file made with O_EXCL, so a
// file somebody else put at any name is never written, followed or waited
// for. Journals of the earlier format (.NAME.zelmor-journal, and
// .NAME.zelmor-journal-new while written) are still found.
//
// Format 3, integers little-endian (docs/FORMAT.md has the byte table):
//
//   magic "ZELMORJ3", image size, old container size, device, inode,
//   the count of regions, then each region's position and length (the
//   record first, then the header and the extension where they stand),
//   then each region's bytes before the change, then XXH3-64 of all that.
//   Once the change announces what it writes in place: each region's new
//   bytes, then XXH3-64 of the whole file.
//
// Because both the old and the new bytes of every region are in it, a
// write cut short anywhere (a kill inside write(), a power cut between two
// sectors) is recognised exactly: every 512-byte sector of a region is
// either as before or as announced.
//
// Earlier formats are still read: "ZELMORJ2" (5956 bytes: the old record
// and an FNV-1a hash of the record announced) and "ZELMORJ1" (5932 bytes,
// no container identity, no announcement).
//
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/host_file.h"
#include "store/record.h"

namespace zelmor {

// The sizes of the two earlier formats.
constexpr size_t kJournal2Size = 8 + 8 + 8 + 8 + 8 + kRecordSize + 8 + 8;
constexpr size_t kJournal1Size = 8 + 8 + 8 + kRecordSize + 8;
// No journal this version writes is larger; a file that is, is none.
constexpr size_t kLargestJournal = size_t{1} << 20;
// The most regions a journal holds.
constexpr size_t kMostJournalRegions = 16;

enum class JournalFormat : uint8_t { k1 = 1, k2 = 2, k3 = 3 };

// Bytes a change rewrites in place besides the record: as they were before
// the change, and, once it announces them, as it writes them (as long).
struct JournalRegion {
  int64_t position = 0;
  std::vector<uint8_t> old_bytes;
  std::vector<uint8_t> new_bytes;  // empty until announced
  bool operator==(const JournalRegion&) const = default;
};

// What a journal says: the container before the change, and what the change
// writes in place.
struct JournalImage {
  int64_t image_size = 0;
  int64_t old_size = 0;
  RecordBytes old_record{};
  uint64_t device = 0;  // the container's identity (0, 0 in format 1)
  uint64_t inode = 0;
  JournalFormat format = JournalFormat::k3;
  // Format 3: the header's and the extension's bytes, in file order behind
  // the record; and, once announced, the record the change writes.
  std::vector<JournalRegion> regions;
  std::optional<RecordBytes> new_record;
  // Format 2's announcement: an FNV-1a hash of the record written; 0 before.
  uint64_t new_record_hash = 0;
  bool announced() const { return new_record.has_value() || new_record_hash != 0; }
  bool operator==(const JournalImage&) const = default;
};

// Format 3's bytes, announced when the image is.
std::vector<uint8_t> encode_journal(const JournalImage& image);
// Format 2's hash of a record (FNV-1a 64).
uint64_t record_hash(const RecordBytes& record);

// The container as a journal is judged against: its file (owner, group,
// mode, identity, size), the record on disk now, and (for format 3's other
// regions) a way to read its bytes.
struct ContainerState {
  host::FileFacts file;
  int64_t image_size = 0;
  RecordBytes record{};
  // `count` bytes at `position` (fewer at the end); none given: regions
  // besides the record are taken as unreadable.
  std::function<std::vector<uint8_t>(int64_t position, size_t count)> read_at;
};

struct JournalVerdict {
  bool trusted = false;
  std::string why;  // when not trusted: what makes it foreign
  JournalImage image;
};

// Empty when the file `journal` may be taken for a journal of `container`
// as far as its owner and permissions go; otherwise why not. `running_user`
// is a parameter so every case can be tried by any user.
std::string why_not_owned(const host::FileFacts& journal, const host::FileFacts& container,
                          unsigned running_user);
// The whole judgement of a complete journal: its file, its bytes, and
// whether it belongs to the container as it is now.
JournalVerdict judge_journal(const host::FileFacts& journal, const std::vector<uint8_t>& bytes,
                             const ContainerState& container, unsigned running_user);

enum class JournalBegin {
  kWritten,       // complete under its final name; the change may go ahead
  kNotProtected,  // the directory cannot hold a journal; the change goes on unprotected
  kNoRoom,        // the disk or the quota is full: nothing is left behind
  kFailed,        // a journal could not be written (error); nothing is left behind
};

struct [[nodiscard]] JournalBeginResult {
  JournalBegin outcome = JournalBegin::kFailed;
  int error = 0;      // errno of the failure (also why it is not protected)
  std::string where;  // the file or directory it failed on
};

// A file found beside the container under a journal's name.
struct JournalFile {
  std::string path;
  bool unfinished = false;  // a temporary journal: its writer died before completing it
};

// How a run that cannot write reads a container with a trusted journal: as
// if its size were `size` and its record `record`.
struct ContainerView {
  int64_t size = 0;
  RecordBytes record{};
  std::vector<JournalRegion> regions;  // the bytes read there are their old ones
};

class RollbackJournal {
 public:
  explicit RollbackJournal(std::string container_host_path);
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  const std::string& container() const { return container_; }
  // Where the container's file itself is opened and looked at: its path,
  // unless a holder of the file names a way to it that no path change can
  // redirect (/proc/self/fd/N of a held descriptor).
  const std::string& container_file() const {
    return container_file_.empty() ? container_ : container_file_;
  }
  void open_container_through(std::string file) { container_file_ = std::move(file); }
  const std::string& directory() const { return directory_; }
  // The journal this run has begun; empty when none stands.
  const std::string& path() const { return path_; }

  // Writes the journal of `image` under a new temporary name and renames it
  // to a new final name; with `durable` it is synced before the rename and
  // the directory after it. An image announced already is written so: the
  // change needs no announcement of its own.
  [[nodiscard]] JournalBeginResult begin(const JournalImage& image, bool durable);
  // Announces what the change is about to write in place: the record, and
  // the new bytes of each region begun with (as long as the old ones), so a
  // run that dies at any instant of those writes is recognised exactly.
  // Nothing is written when the journal was begun with this announcement;
  // EINVAL for another one.
  [[nodiscard]] int announce(const RecordBytes& record,
                             const std::vector<std::vector<uint8_t>>& region_bytes, bool durable);
  // Removes the journal: the change is final. With `durable` the caller has
  // synced the container first, and the directory is synced after.
  [[nodiscard]] int commit(bool durable);

  // Every file beside the container that carries a journal's name, in
  // either format, complete or not. Names that merely begin alike are not
  // journals.
  [[nodiscard]] int find(std::vector<JournalFile>& files) const;
  // Puts the container back as `image` describes it (truncate, old record),
  // then removes the journal file at `journal_path`. Needs write access to
  // both.
  [[nodiscard]] int restore(const JournalImage& image, const std::string& journal_path,
                            bool durable) const;

 private:
  std::string container_;
  std::string container_file_;  // a way to the held container, or empty
  std::string directory_;
  std::string name_;  // the container's file name
  std::string path_;
  host::HostFile file_;  // the journal begun, open until the commit
  JournalImage begun_;   // what it says
};

ContainerView view_before_change(const JournalImage& image);

}  // namespace zelmor

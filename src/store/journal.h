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
// Format, 5956 bytes, integers little-endian:
//
//   offset  size  field
//        0     8  magic "ZELMORJ2"
//        8     8  image size, int64 (where the record lies)
//       16     8  old container size, int64
//       24     8  the container's device number, uint64
//       32     8  the container's inode number, uint64
//       40  5900  the old directory record, as it was on disk
//     5940     8  FNV-1a 64 of the record the change is about to write, or 0
//     5948     8  FNV-1a 64 of bytes 0..5947, uint64
//
// The earlier format (magic "ZELMORJ1", 5932 bytes) holds image size, old
// size and old record at 8, 16 and 24 and the checksum at 5924.
//
// A journal is trusted only when judge_journal says so: the file is the
// container owner's, the running user's or (group library) the group's,
// regular, with one link, writable by nobody else, intact, and it names this
// container (device, inode, and a record on disk that is either the old one
// or the one announced at 5940). Anything else is foreign: never trusted,
// never removed, never in the way of a change.
//
// Invariants: restoring is idempotent, so a run that dies while restoring
// leaves the same journal for the next one. Callers hold the writers'
// exclusive lock for every step that writes or removes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/host_file.h"
#include "store/record.h"

namespace zelmor {

constexpr size_t kJournalSize = 8 + 8 + 8 + 8 + 8 + kRecordSize + 8 + 8;
constexpr size_t kOldJournalSize = 8 + 8 + 8 + kRecordSize + 8;

// What a journal says: the container before the change.
struct JournalImage {
  int64_t image_size = 0;
  int64_t old_size = 0;
  RecordBytes old_record{};
  uint64_t device = 0;  // the container's identity (0, 0 in a journal of the earlier format)
  uint64_t inode = 0;
  uint64_t new_record_hash = 0;  // the record the change is writing; 0 until announced
  bool old_format = false;
  bool operator==(const JournalImage&) const = default;
};

std::vector<uint8_t> encode_journal(const JournalImage& image);
uint64_t record_hash(const RecordBytes& record);

// The container as a journal is judged against: its file (owner, group,
// mode, identity, size) and the record on disk now.
struct ContainerState {
  host::FileFacts file;
  int64_t image_size = 0;
  RecordBytes record{};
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
  // the directory after it.
  [[nodiscard]] JournalBeginResult begin(const JournalImage& image, bool durable);
  // Announces the record the change is about to write, so a run that dies
  // after writing it is still recognised as this journal's change.
  [[nodiscard]] int announce_record(const RecordBytes& record, bool durable);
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
  host::HostFile file_;           // the journal begun, open until the commit
  std::vector<uint8_t> written_;  // its bytes as on disk
};

ContainerView view_before_change(const JournalImage& image);

}  // namespace zelmor

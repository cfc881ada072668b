// The rollback journal of a change to the container in place. Entries are
// found by their distance from the container's end, so its size and its
// record must change together; a run that dies between the two (SIGKILL, a
// crash, a power cut) would leave every entry pointing at the wrong bytes.
// Before the first change a writer records how to undo it; the journal's
// removal after the last change is the commit; whoever next opens the
// container under the writers' lock and finds a valid journal restores from
// it before anything else.
//
// Name: ".<container file name>.zelmor-journal" beside the container (hidden,
// tied to its container by name). It is written complete under
// ".<container file name>.zelmor-journal-new" and renamed into place, so
// the final name only ever holds a complete journal.
//
// Format, 5932 bytes, integers little-endian:
//
//   offset  size  field
//        0     8  magic "ZELMORJ1"
//        8     8  image size, int64 (where the record lies)
//       16     8  old container size, int64
//       24  5900  the old directory record, as it was on disk
//     5924     8  FNV-1a 64 of bytes 0..5923, uint64
//
// A journal is trusted only when all of that holds and it fits the
// container: the same image size, an old size of at least image size + 5900,
// and no more than the container's size now (a change only appends). Anything
// else is damaged: never trusted, never removed, for the caller to name.
//
// Invariants: begin never replaces an existing journal (EEXIST), so a
// damaged one is never lost; restoring is idempotent, so a run that dies while
// restoring leaves the same journal for the next one. Callers hold the
// writers' exclusive lock for every step but inspect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/record.h"

namespace zelmor {

constexpr size_t kJournalSize = 8 + 8 + 8 + kRecordSize + 8;

// What a journal says: the container before the change.
struct JournalImage {
  int64_t image_size = 0;
  int64_t old_size = 0;
  RecordBytes old_record{};
  bool operator==(const JournalImage&) const = default;
};

std::vector<uint8_t> encode_journal(const JournalImage& image);

std::string journal_path_for(const std::string& container_host_path);

enum class JournalBegin {
  Written,       // complete under its final name; the change may go ahead
  NotProtected,  // the directory cannot hold a journal; the change goes on unprotected
  Failed,        // a journal could not be written (error); nothing is left behind
};

struct JournalBeginResult {
  JournalBegin outcome = JournalBegin::Failed;
  int error = 0;  // errno of the failure (also why it is not protected)
};

struct JournalFound {
  enum class Kind { None, Valid, Damaged, Unreadable };
  Kind kind = Kind::None;
  JournalImage image;  // when Valid
  int error = 0;       // errno when Unreadable
};

// How a run that cannot write reads a container with a valid journal: as if
// its size were `size` and its record `record`.
struct ContainerView {
  int64_t size = 0;
  RecordBytes record{};
};

class RollbackJournal {
 public:
  explicit RollbackJournal(std::string container_host_path);

  const std::string& path() const { return path_; }
  const std::string& container() const { return container_; }
  // Where the container's file itself is opened and looked at: its path,
  // unless a holder of the file names a way to it that no path change can
  // redirect (/proc/self/fd/N of a held descriptor).
  const std::string& container_file() const { return file_.empty() ? container_ : file_; }
  void open_container_through(std::string file) { file_ = std::move(file); }

  // Writes the journal of `image` and renames it into place; with `durable`
  // it is synced before the rename and the directory after it.
  JournalBeginResult begin(const JournalImage& image, bool durable) const;
  // Removes the journal: the change is final. With `durable` the caller has
  // synced the container first, and the directory is synced after.
  int commit(bool durable) const;

  // What lies under the journal's name, judged against the container's
  // image size and its size now.
  JournalFound inspect(int64_t image_size, int64_t container_size) const;
  // Puts the container back as `image` describes it (truncate, old record),
  // then removes the journal. Needs write access to both.
  int restore(const JournalImage& image, bool durable) const;
  // Removes a journal left unfinished under the temporary name (a run died
  // while writing it, before any change): 0 also when there is none.
  int remove_unfinished() const;

 private:
  std::string container_;
  std::string file_;
  std::string directory_;
  std::string path_;
  std::string temp_path_;
};

ContainerView view_before_change(const JournalImage& image);

}  // namespace zelmor

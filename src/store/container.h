// The container of a run: the running program's own file, holding the
// program image, the directory record right behind it (at image_size()) and
// the stored texts behind that. It is read as every library is read
// (LibraryReader: one held read-only descriptor, the shared lock, the
// journal honoured), and written through that same held file: opened for
// writing again through its descriptor, never by its path, and only for the
// moment of a write, because a container open for writing cannot be started
// by anyone.
//
// The entries change here only, each change one named operation, in memory
// until a write puts them on disk: those a user makes (append, replace,
// remove, rename, a description, the reader's view state, a sort), the
// merge onto the record as it is on disk, and the bytes appended behind the
// texts. A compaction computes its new offsets from a copy (text_layout.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_file.h"
#include "platform/files/file_lock.h"
#include "store/library_reader.h"
#include "store/record.h"
#include "store/record_merge.h"

namespace zelmor {

class Container : public LibraryReader {
 public:
  Container(std::string path, int64_t image_size,
            std::optional<FileIdentity> started = std::nullopt)
      : LibraryReader(path, image_size, started), file_(path) {}

  // The container's file binding, for the modes that copy bytes in or out;
  // open it with open_file, never by name.
  DosFile& file() { return file_; }
  // Opens file() on the held container for `mode` (holding it first when
  // it is not held yet): the I/O result, the reason in file().last_failure().
  [[nodiscard]] int16_t open_file(OpenMode mode) {
    hold_or_end_run();
    return open_held(file_, mode);
  }

  // The entries in memory differ from the record as this run last read or
  // wrote it.
  bool changed() const;

  // The named changes of the entries in memory (see EntryList): k is 1..count().
  void append_entry(const Entry& entry) { entries_.append(entry); }
  void replace_entry(int k, const Entry& entry) { entries_.replace(k, entry); }
  void remove_entry(int k) { entries_.remove(k); }
  void rename_entry(int k, std::string_view padded_name) { entries_.rename(k, padded_name); }
  void set_description(int k, std::string_view text) { entries_.set_description(k, text); }
  void set_view_state(int k, const ViewState& view) { entries_.set_view_state(k, view); }
  void sort_entries(const EntryOrder& before) { entries_.sort(before); }

  // Reads the record and the size again, without taking a lock, as
  // LibraryReader::reload_or_end_run does, for a writer that holds the container's
  // exclusive lock: a compaction's new file left by a killed run is removed
  // first (no compaction runs while that lock is held). Ends the run with
  // kReadError on failure.
  void reload_or_end_run();

  // Writes the whole in-memory record at image_size() and leaves
  // the file closed; the journal begun for this change (or begun here) is
  // then removed. Ends the run with kReadError (cannot open),
  // kExeDamaged (disk full) or kWriteError (any other failure).
  void write_or_end_run();

  // The catalogue's write of what this run changed. Under the container's
  // exclusive lock the current record is read; when
  // another run has changed the container meanwhile, this run's changes are
  // merged into its record (merge_changes, with this run's change to the
  // list made again there by `reorder`)
  // and that is written and becomes the record in memory. Nothing is written
  // when nothing changed, nor into a container this run cannot write (the
  // changes then stay in memory only).
  void write_changes_or_end_run(const Reorder& reorder = {});

  // The record write of a container this run has just made: nobody relies
  // on its record yet, so there is nothing to roll back to.
  void write_new_or_end_run();

  // Before the first change in place: the rollback journal of the container
  // as it was last read, under the exclusive lock the caller holds.
  void before_change_or_end_run();
  // The same before the first append, except that a disk without room for
  // even the journal is the caller's to report: the reason is returned and
  // nothing is written.
  [[nodiscard]] std::optional<FailureReason> before_append();

  // `appended` bytes were added behind the stored texts: every entry in use
  // now lies that much further from the end, and the container is larger.
  void note_appended(int64_t appended);

 private:
  void write_open_record();
  // When this run syncs: the held file synced, or the run ends with
  // kWriteError (the journal stays and rolls the change back).
  void sync_or_end_run();

  DosFile file_;
  // Texts appended since the last sync: they reach the disk, all at once,
  // with the record that points at them.
  bool appended_unsynced_ = false;
};

}  // namespace zelmor

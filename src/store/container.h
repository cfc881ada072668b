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
#include <vector>

#include "platform/files/dos_file.h"
#include "platform/files/file_lock.h"
#include "store/library_header.h"
#include "store/library_layout.h"
#include "store/library_reader.h"
#include "store/record.h"
#include "store/record_merge.h"

namespace zelmor {

class Container : public LibraryReader {
 public:
  Container(std::string path, int64_t image_size,
            std::optional<FileIdentity> started = std::nullopt)
      : LibraryReader(path, image_size, started), file_(path) {}
  // A library opened as data (see LibraryReader).
  Container(HeldFile held, int64_t image_size)
      : LibraryReader(std::move(held), image_size), file_(host_path_) {}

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
  // The fields the library's extension keeps: written with the record.
  void set_real_name(int k, std::string_view name) { entries_.set_real_name(k, name); }
  void set_checksum(int k, const std::optional<Checksum128>& sum) { entries_.set_checksum(k, sum); }
  void set_reading_state(int k, const ReadingState& state) { entries_.set_reading_state(k, state); }

  // Reads the record and the size again, without taking a lock, as
  // LibraryReader::reload_or_end_run does, for a writer that holds the container's
  // exclusive lock: a compaction's new file left by a killed run is removed
  // first (no compaction runs while that lock is held). Ends the run with
  // kReadError on failure.
  void reload_or_end_run();

  // Writes the whole in-memory record at image_size(), and with it the
  // header and the extension (in place where they stand; a library without
  // a header gets its extension appended anew where it does not end the
  // file), and leaves the file closed; the journal begun for this change
  // (or begun here) is then removed. The entries whose checksum is not
  // known yet (texts an earlier version stored) are read for it first, and
  // the step notice says so. Ends the run with kReadError (cannot open or
  // read), kExeDamaged (disk full) or kWriteError (any other failure).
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

  // Before the first change in place: the rollback journal of the container
  // as it was last read, under the exclusive lock the caller holds.
  void before_change_or_end_run();
  // The same before the first append, except that a disk without room for
  // even the journal is the caller's to report: the reason is returned and
  // nothing is written. The library is then made ready for bytes at its
  // end: an empty one gets its header and extension ahead of every text; in
  // one whose header is in force, bytes found behind the recorded size
  // become free space (every offset grows by them) and bytes missing from a
  // file cut short are added as zeros, so positions stay where they were.
  [[nodiscard]] std::optional<FailureReason> before_append();

  // Reads every sound text whose checksum is not known yet (stored by an
  // earlier version) and keeps its checksum, saying so through the step
  // notice first. Ends the run with kReadError when a text cannot be read.
  void complete_checksums_or_end_run();

  // `appended` bytes were added behind the stored texts: every entry in use
  // now lies that much further from the end, and the container is larger.
  void note_appended(int64_t appended);

 private:
  std::vector<JournalRegion> regions_on_disk();
  // Writes the planned bytes into the open container, each in one piece.
  void write_open_or_end_run(const std::vector<BytesAt>& writes);
  // What a change writes: the extension (none when it cannot go anywhere),
  // the header of a library that has one, and the record, in that order.
  struct LibraryWrites {
    RecordBytes record{};
    std::vector<BytesAt> writes;
    std::optional<LibraryHeader> header;
    int64_t extension_at = 0;
    bool with_extension = false;
  };
  // The extension is rewritten where it stands (else appended anew).
  bool extension_in_place() const;
  // Whether it is appended anew; room for it is reserved in the open file.
  bool append_extension();
  LibraryWrites plan_writes(bool append);
  // The journal of a change that writes in place only, begun with what it
  // announces; the plan it announced.
  LibraryWrites begin_announced_or_end_run();
  void write_library_or_end_run(const LibraryWrites& plan);
  void start_library_or_end_run();
  void bring_to_library_end_or_end_run();
  // When this run syncs: the held file synced, or the run ends with
  // kWriteError (the journal stays and rolls the change back).
  void sync_or_end_run();

  DosFile file_;
  // Texts appended since the last sync: they reach the disk, all at once,
  // with the record that points at them.
  bool appended_unsynced_ = false;
};

}  // namespace zelmor

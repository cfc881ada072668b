// One found file into the container: inspect it, reserve its room behind
// the container's end, append its bytes, enter it. The copy takes at most
// the size the room was reserved for, and the entry records the bytes
// actually appended, so a source that changes while it is copied cannot
// misplace any entry.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/keys.h"
#include "platform/files/file_space.h"
#include "platform/files/held_file.h"
#include "platform/files/host_file.h"
#include "platform/files/io_result.h"
#include "store/copy_buffer.h"
#include "store/disk_room.h"
#include "store/library_file.h"
#include "transfer/import_request.h"
#include "transfer/import_walk.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

// How much is copied between two looks for a stop request.
constexpr int64_t kStopPollBlock = int64_t{8} << 20;

struct SourceFacts {
  int64_t size = 0;
  int32_t time = 0;
  bool size_untrue = false;  // its size reads 0, yet it yields bytes
  bool library = false;      // a Zelmor library: to be opened with -f, not stored
};

// The source opened for reading, and its size and packed time, taken from
// that descriptor; none for a link a pattern found where another user could
// have put it, which is named and passed over. A file whose size reads 0 is
// read for one byte: files such as those under /proc yield bytes their size
// does not count, and storing them empty would lose them.
std::optional<SourceFacts> open_source(ImportWalk& walk, DosFile& text_file,
                                       const std::string& path, LinkTrust trust) {
  SourceFacts facts;
  const FailureReason& why = text_file.last_failure();
  const int16_t opened = text_file.ResetSource(trust);
  if (opened == io::kUntrustedLink) {
    walk.notices.refused(path, "passed over (a link another user could have put there)");
    return std::nullopt;
  }
  if (opened != io::kOk) walk.fail_after_record(ExitCode::kReadError, why);
  if (text_file.FileSize(facts.size) != io::kOk) {
    text_file.CloseGivenUp();
    walk.fail_after_record(ExitCode::kReadError, why);
  }
  facts.library =
      look_at_library(descriptor_reader(text_file.native_handle()), facts.size).is_library();
  if (facts.size == 0) {
    uint8_t byte = 0;
    uint32_t got = 0;
    if (text_file.BlockRead(&byte, 1, got) != io::kOk) {
      text_file.CloseGivenUp();
      walk.fail_after_record(ExitCode::kReadError, why);
    }
    facts.size_untrue = got != 0;
  }
  if (text_file.GetFTime(facts.time) != io::kOk) {
    text_file.CloseGivenUp();
    walk.fail_after_record(ExitCode::kReadError, why);
  }
  return facts;
}

// Offsets and sizes are 32-bit: the file must fit, and so must every older
// entry's offset once the file lies behind it.
bool too_large(const Container& container, int64_t size) {
  return size > kLargestOffset || !container.entries().offsets_fit_after(size);
}

// The container open for writing and positioned at its end, with room for
// `size` bytes reserved behind it; the source stays open for reading at its
// first byte. From here on the
// container is being changed: its journal is in place first, before the
// container is opened for writing, because while it is open so no other run
// can start from it (the system refuses to execute a file open for writing).
// Returns the container's end, where this file's bytes begin.
int64_t open_for_copy(ImportWalk& walk, DosFile& text_file, int64_t size) {
  if (const auto no_room = walk.container.before_append()) {
    text_file.CloseGivenUp();
    walk.fail_after_record(ExitCode::kInsufficientDiskSpace, *no_room);
  }
  walk.begun = true;
  DosFile& container = walk.container.file();
  int64_t end = 0;
  int16_t io_result = walk.container.open_file(OpenMode::kReadWrite);
  if (io_result == io::kOk) io_result = container.FileSize(end);
  if (io_result == io::kOk) io_result = container.Seek(end);
  if (io_result != io::kOk) {
    const FailureReason why = container.last_failure();
    container.CloseGivenUp();
    walk.fail_after_record(ExitCode::kReadError, why);
  }
  if (const auto code = reserve_disk_room(container, size)) {
    const FailureReason why = container.last_failure();
    container.CloseGivenUp();
    text_file.CloseGivenUp();
    walk.fail_after_record(*code, why);
  }
  return end;
}

// The appended bytes belong to no entry; the older entries lie behind them.
[[noreturn]] void copy_failed(ImportWalk& walk, DosFile& text_file, int64_t appended, ExitCode code,
                              bool close_both, const FailureReason& why) {
  const FailureReason reason = why;
  if (close_both) {
    walk.container.file().CloseGivenUp();
    text_file.CloseGivenUp();
  }
  walk.container.note_appended(appended);
  walk.fail_after_record(code, reason);
}

// Appends up to `size` bytes of the source, a block at a time with a look
// for a stop between blocks; returns the number appended, or nothing when the
// run was told to stop (the bytes of this file are cut off again).
std::optional<int64_t> copy(ImportWalk& walk, DosFile& text_file, int64_t end, int64_t size) {
  DosFile& container = walk.container.file();
  DosFile::Copied copied;
  for (;;) {
    const int64_t block = std::min(kStopPollBlock, size - copied.bytes);
    const DosFile::Copied part = text_file.CopyTo(container, block, kBlockSize);
    copied.bytes += part.bytes;
    copied.code = part.code;
    copied.target_failed = part.target_failed;
    if (part.code != io::kOk || part.bytes < block || copied.bytes == size) break;
    if (walk.stop_asked()) {
      if (const int err = host::truncate_descriptor(container.native_handle(), end)) {
        // Kept then, as bytes of no entry.
        copy_failed(walk, text_file, copied.bytes, ExitCode::kWriteError, true,
                    FailureReason{container.host_path(), err});
      }
      return std::nullopt;
    }
  }
  if (copied.code == io::kOk) return copied.bytes;
  if (!copied.target_failed) {
    copy_failed(walk, text_file, copied.bytes, ExitCode::kInternalFile, true,
                text_file.last_failure());
  }
  const ExitCode code =
      copied.code == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kInternalFile;
  copy_failed(walk, text_file, copied.bytes, code, true, container.last_failure());
}

// The entry keeps what the extension holds of its text: the source's own
// name and the checksum of the bytes as stored. A replaced text is read
// from its start again; the encoding chosen for it stays.
void enter(ImportWalk& walk, const std::string& found_name, const std::string& host_name,
           int64_t stored, int32_t time, int replaced, const Checksum128& checksum) {
  Container& container = walk.container;
  container.note_appended(stored);
  Entry entry;
  if (replaced != 0) {
    entry = replacement(container.entry(replaced), stored, time, found_name, host_name);
  } else {
    entry.name.assign(padded_name(found_name));
    entry.size = static_cast<int32_t>(stored);
    entry.offset = static_cast<int32_t>(stored);
    entry.time = time;
    longname::describe(entry, host_name);
  }
  entry.real_name = host_name.empty() ? found_name : host_name;
  entry.checksum = checksum;
  entry.reading.offset = 0;
  if (replaced != 0) {
    container.replace_entry(replaced, entry);
    walk.replaced_any = true;
  } else {
    container.append_entry(entry);
  }
}

// The entry the file is to replace; 0 to add it; -1 to leave it (--update,
// not newer, which is said). Says what it finds about entries of the same
// name.
int entry_to_replace(ImportWalk& walk, const std::string& path, const std::string& found_name,
                     const std::string& host_name, int32_t time) {
  const Container& container = walk.container;
  const std::vector<int> standing =
      entries_standing_for(container.entries(), found_name, host_name);
  if (standing.empty()) return 0;
  if (walk.mode == ImportMode::kAdd) {
    walk.notices.stored_again(found_name);
    return 0;
  }
  for (size_t i = 1; i < standing.size(); ++i) walk.notices.not_replaced(found_name, standing[i]);
  const int k = standing.front();
  if (walk.mode == ImportMode::kUpdate && !newer_than(time, container.entry(k).time)) {
    walk.notices.not_newer(path);
    return -1;
  }
  return k;
}

}  // namespace

bool ImportWalk::stop_asked() {
  if (stopping) return true;
  Terminal& terminal = console.terminal();
  // On the full screen Ctrl-C is a key; elsewhere standard input may be
  // data, and Ctrl-C comes as SIGINT.
  while (!signals::pending() && terminal.shows_screen() && terminal.key_waiting()) {
    if (console.ReadKeyEvent().ch == keys::kCtrlC) {
      signals::request_stop(SIGINT);
    } else {
      key_ahead = true;  // it answers the closing "Press any key"
    }
  }
  stopping = signals::pending();
  return stopping;
}

// A library in use (a run starting from it or running in place) takes no
// record either; the journal begun rolls the change back at the next run.
void ImportWalk::fail_after_record(ExitCode code, const FailureReason& why) {
  fail_after_record(code, why.describe(), why.in_use());
}

// A disk that filled up leaves out each file for that reason; any other
// failure ends the walk at the file it met, which leaves out the rest.
void ImportWalk::fail_after_record(ExitCode code, const std::string& why_line,
                                   bool library_in_use) {
  const std::string reason = why_line;
  const bool no_room = code == ExitCode::kInsufficientDiskSpace || code == ExitCode::kExeDamaged;
  for (size_t i = next_unstored; i < unstored.size(); ++i) {
    notices.left_out(unstored[i], no_room ? "insufficient disk space"
                                  : i == next_unstored
                                      ? "the import ended here"
                                      : "the import ended at " + unstored[next_unstored]);
  }
  if (record_owed() && !library_in_use) container.write_or_end_run();
  end_the_run(code_value(code), reason);
}

void import_entry(ImportWalk& walk, const FoundSource& source) {
  const std::string& found_name = source.found_name;
  const std::string path = source.request_directory + found_name;
  if (excluded_name(found_name)) {
    walk.notices.passed_over(path);
    return;
  }
  DosFile text_file(path);
  // On DOS the container is an .EXE and excluded above; here it may carry
  // any name, and appending it to itself is never wanted.
  if (same_host_file(text_file.host_path(), walk.container.path())) {
    walk.notices.refused(path, "the library itself; not stored");
    return;
  }
  if (walk.stop_asked()) {
    walk.notices.not_stored(path);  // only named: the run is on its way out
    return;
  }

  const std::optional<SourceFacts> facts = open_source(walk, text_file, path, source.trust);
  if (!facts) return;
  if (facts->library) {
    text_file.CloseUnwritten();
    // Named as the host names it: the name -f is to be given.
    const std::string host_path = source.request_directory + source.host_name;
    walk.notices.refused(host_path, "is a library; open it with zelmor -f " + host_path);
    return;
  }
  if (facts->size_untrue) {
    text_file.CloseUnwritten();
    walk.notices.refused(path, "its size reads 0 but it holds bytes; not stored");
    return;
  }
  const int replaced = entry_to_replace(walk, path, found_name, source.host_name, facts->time);
  if (replaced < 0) return;  // not newer than the stored text
  if (replaced == 0 && walk.container.entries().full()) {
    walk.full = true;
    return;
  }
  if (too_large(walk.container, facts->size)) {
    walk.console.WriteLn("Too large for the container: " + path);
    walk.fail_after_record(ExitCode::kInternalFile, path + ": too large: a library holds at most " +
                                                        std::to_string(kLargestOffset) +
                                                        " bytes behind its directory");
  }
  const int64_t end = open_for_copy(walk, text_file, facts->size);
  walk.console.WriteLn("Importing " + path);

  const std::optional<int64_t> copied = copy(walk, text_file, end, facts->size);
  if (!copied) {
    text_file.CloseGivenUp();
    walk.container.file().CloseGivenUp();
    walk.notices.not_stored(path);
    return;
  }
  const int64_t stored = *copied;
  // A source that shrank meanwhile left reserved room unused behind the end.
  // Room that cannot be given back stays reserved past the end, holding no
  // byte of any entry: the import goes on.
  if (stored < facts->size) static_cast<void>(walk.container.file().GiveBackRoom());
  if (text_file.Close() != io::kOk) {
    copy_failed(walk, text_file, stored, ExitCode::kReadError, false, text_file.last_failure());
  }
  if (walk.container.file().Close() != io::kOk) {
    copy_failed(walk, text_file, stored, ExitCode::kInternalFile, false,
                walk.container.file().last_failure());
  }
  // Read back from the library, where the kernel copied the bytes: the
  // checksum is of what is stored, whatever the source holds by now.
  FailureReason unreadable;
  const std::optional<Checksum128> checksum =
      walk.container.checksum_of_stored(end, stored, &unreadable);
  if (!checksum) copy_failed(walk, text_file, stored, ExitCode::kReadError, false, unreadable);
  enter(walk, found_name, source.host_name, stored, facts->time, replaced, *checksum);
}

}  // namespace zelmor

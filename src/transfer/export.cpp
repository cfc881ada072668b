// The export: stored entries back to files of the current directory.
//
// Each entry is written to a temporary file and moved over its target only
// once its bytes and its date and time are in place, so a failure or an early
// end of the run (Escape, a signal, any RunEnded) never harms a file that was
// already there and never leaves a partial output file. A stored name the
// import could not have stored is written under its alias (export_name.h),
// named on standard error, and the other entries go on. Data is located from
// the container size taken with the record, never from the size at the
// moment of use, so other runs appending meanwhile do not shift it; reads
// never go past that size.
#include "transfer/export.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/console/keys.h"
#include "platform/console/shown_text.h"
#include "platform/files/disk_sync.h"
#include "platform/files/dos_file.h"
#include "platform/files/file_space.h"
#include "platform/files/io_result.h"
#include "platform/files/replace_file.h"
#include "store/copy_buffer.h"
#include "store/disk_room.h"
#include "store/exit_code.h"
#include "transfer/export_name.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

// The entry being exported and everything its steps use.
struct EntryExport {
  Console& console;
  Container& container;
  int x;
  const ExportOptions& options;
  OutputNames& names;
  std::set<std::string>& written;  // output names this run has written
  std::string& written_into;       // the directory files were committed into; empty: none yet
};

// The directory the export wrote into, synced once after its last file
// (each file itself is synced before it takes its name): a power cut leaves
// every file as it was or whole, and the names of a finished export all in
// place. An export that ends early leaves its names to the system.
class DirectorySync {
 public:
  void now_or_end_run() {
    const std::string where = std::exchange(directory, {});
    if (where.empty() || !disk_sync::wanted()) return;
    if (const int err = disk_sync::directory(where)) {
      end_run(ExitCode::kWriteError, FailureReason{where, err});
    }
  }
  std::string directory;
};

// At most one key per entry: Escape or Ctrl-C ends the run with the pending
// code as it stands; anything else is dropped.
void poll_keyboard_or_end_run(Console& console) {
  if (!console.KeyPressed()) return;
  const uint8_t ch = console.ReadKeyEvent().ch;
  if (ch == keys::kEscape || ch == keys::kCtrlC) end_the_run();
}

// The run ends with `code` after the output is removed; `why` is copied
// first, as removing the output may record a failure of its own. A failure
// of the temporary file is told as one of the file it stands for.
[[noreturn]] void fail_output(ReplaceFile& output, DosFile& outfile, ExitCode code,
                              const FailureReason& why) {
  FailureReason reason = why;
  if (!outfile.name().empty() && reason.path == outfile.name()) reason.path = output.target_host();
  output.Discard(outfile);
  end_run(code, reason);
}

// Bytes of the entry from the container's current position to outfile, as
// many as its span holds, which never reaches past the container's size as
// it was when the record was read.
void copy_entry_or_end_run(EntryExport& e, DosFile& outfile, ReplaceFile& output) {
  const int64_t size = e.container.entry_span(e.x).size;
  DosFile& file = e.container.file();
  const DosFile::Copied copied = file.CopyTo(outfile, size, kBlockSize);
  if (copied.code != io::kOk && copied.target_failed) {
    fail_output(output, outfile,
                copied.code == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError,
                outfile.last_failure());
  }
  if (copied.code != io::kOk || copied.bytes < size) {
    fail_output(output, outfile, ExitCode::kReadError, file.last_failure());
  }
}

// Positions the container at the entry's first byte, opening it for the
// first entry only.
void seek_entry_or_end_run(EntryExport& e) {
  DosFile& file = e.container.file();
  if (!file.is_open()) {
    ok_or_end_run(e.container.open_file(OpenMode::kRead), ExitCode::kReadError,
                  file.last_failure());
  }
  ok_or_end_run(file.Seek(e.container.entry_span(e.x).start), ExitCode::kReadError,
                file.last_failure());
}

void say(EntryExport& e, const std::string& stored, const std::string& text) {
  e.container.notices().add("zelmor: " + shown_text(stored, ShownCharset::kCp437) + ": " + text);
}

// A long name that is no plain file name, or that an earlier entry of this
// run was written under, is not taken: the entry is written as without the
// option, and stderr says why.
std::optional<std::string> long_output_name(EntryExport& e, const Entry& entry) {
  const std::string stored = trimmed_name(entry.name.str());
  const std::optional<std::string> long_name = longname::restored_name(entry);
  if (!long_name) return std::nullopt;
  const std::string shown = shown_text(*long_name, ShownCharset::kUtf8);
  if (!is_plain_file_name(*long_name)) {
    say(e, stored, shown + " is no plain file name; kept its stored name");
  } else if (e.names.used(*long_name)) {
    say(e, stored, shown + " was written by an earlier entry; kept its stored name");
  } else {
    return long_name;
  }
  return std::nullopt;
}

std::string output_name(EntryExport& e, const Entry& entry) {
  if (e.options.names == ExportNames::kLongNames) {
    if (auto long_name = long_output_name(e, entry)) return *long_name;
  }
  const std::string stored = trimmed_name(entry.name.str());
  std::string name = e.names.for_stored(stored);
  if (name != stored) say(e, stored, "no upper-case 8.3 name; written as " + name);
  return name;
}

// Why the output file of `out_name` could not be begun, in words that name
// what the user asked for: the library itself; the target's own refusal; or
// the temporary file's failure, told as one of the target and the directory
// it was to be written into.
std::string refusal(const std::string& out_name, const ReplaceFile& output, const DosFile& outfile,
                    bool is_library, bool chosen) {
  if (is_library) return out_name + ": the library itself; not written over";
  if (!output.failure().empty()) return output.failure().describe();
  const FailureReason& why = outfile.last_failure();
  if (!chosen || why.empty()) return why.describe();
  const std::string& target = output.target_host();
  const std::string directory = target.substr(0, std::max<size_t>(target.rfind('/'), 1));
  return FailureReason{out_name + ": cannot be written into " + directory, why.error}.describe();
}

void export_entry_or_end_run(EntryExport& e) {
  const Entry& entry = e.container.entry(e.x);
  const std::string out_name = output_name(e, entry);
  e.names.use(out_name);
  DosFile outfile;
  ReplaceFile output(TemporaryKind::kExport);  // after outfile: removes the temporary first
  output.leave_directory_sync_to_caller();
  // An entry named like the container would replace the running container
  // (one that is not on disk for writing is refused by Choose as read-only).
  int16_t ready = output.Choose(out_name);
  if (e.options.keep_existing && output.target_on_disk()) {
    poll_keyboard_or_end_run(e.console);
    e.console.WriteLn(out_name + " already on disk, kept");
    e.container.notices().add("zelmor: " + out_name + ": already on disk, kept");
    return;
  }
  // A damaged entry's bytes cannot be told: nothing is made for it.
  ok_or_end_run(e.container.entry_span(e.x).io_result(), ExitCode::kReadError);
  const bool is_library = ready == io::kOk && output.target_exists() &&
                          same_host_file(output.target_host(), e.container.path());
  if (is_library) ready = io::kAccessDenied;
  const bool chosen = ready == io::kOk;
  if (ready == io::kOk) ready = output.Begin(outfile);
  // No room ends the run before anything is said of the file; a file that
  // cannot be written is refused after it is named.
  if (ready == io::kOk) {
    if (const auto code = reserve_disk_room(outfile, e.container.entry_span(e.x).size)) {
      fail_output(output, outfile, *code, outfile.last_failure());
    }
  }
  poll_keyboard_or_end_run(e.console);
  if (output.target_on_disk()) e.console.WriteLn(out_name + " already on disk");
  if (ready != io::kOk) {
    end_the_run(code_value(ExitCode::kWriteError),
                refusal(out_name, output, outfile, is_library, chosen));
  }
  seek_entry_or_end_run(e);
  if (!output.target_on_disk()) e.console.WriteLn("Exporting " + out_name);

  copy_entry_or_end_run(e, outfile, output);
  // Stamped before the move, so the file appears with its stored time; a
  // date that cannot be set does not stop the export.
  static_cast<void>(outfile.SetFTime(entry.time));
  if (outfile.Close() != io::kOk) {
    fail_output(output, outfile, ExitCode::kWriteError, outfile.last_failure());
  }
  ok_or_end_run(output.Commit(), ExitCode::kWriteError, output.failure());
  const std::string& target = output.target_host();
  e.written_into = target.substr(0, std::max<size_t>(target.rfind('/'), 1));
  // Two entries of one stored name: the later one replaced the earlier.
  if (!e.written.insert(out_name).second) {
    e.container.notices().add("zelmor: " + out_name + ": written twice; the later entry kept");
  }
}

}  // namespace

void export_entries(Console& console, Container& container, int16_t start_file, int16_t end_file,
                    const ExportOptions& options) {
  console.terminal().keep_lines(true);
  remove_left_temporaries();
  if (start_file != end_file) console.WriteLn("---Escape to exit---");
  bool opened_container = false;
  OutputNames names(container.entries());
  std::set<std::string> written;
  DirectorySync written_into;
  for (int x = start_file; x <= end_file; ++x) {
    EntryExport e{console, container, x, options, names, written, written_into.directory};
    export_entry_or_end_run(e);
    opened_container = true;
  }
  written_into.now_or_end_run();
  // An entry kept on disk never opens the container.
  if (opened_container && container.file().is_open()) {
    ok_or_end_run(container.file().Close(), ExitCode::kWriteError, container.file().last_failure());
  }
  console.terminal().keep_lines(false);
}

}  // namespace zelmor

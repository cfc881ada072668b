// import_files: the walk over the import requests. Every request is searched
// first, so a run that ends early (the library full, the disk full) can name
// each file it did not store. The container stays locked
// from before the first search until the record is written, and the record
// is read again under that lock, so no other writer's appends can slip in
// between the record this run corrects and the bytes it appends. The record
// is written and the lock released before the run waits for its key: no
// other run waits on a person, and the record on disk is never stale.
#include "transfer/import.h"

#include "platform/files/dos_file.h"
#include "platform/files/dos_find.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_space.h"
#include "transfer/import_request.h"
#include "transfer/import_walk.h"
#include "transfer/tending.h"

namespace zelmor {
namespace {

struct Found {
  std::string path;  // as the request gives it: its directory part and the name found
  std::string name;  // the 8.3 name found
  std::string host;  // the host's spelling of it
  // The request spelt this very host name; otherwise a pattern, a DOS
  // name or another letter case found it.
  bool named = false;
};

// Every file the requests find, in request order. A request that names a
// directory or finds nothing is told in the notices and clears `complete`.
std::vector<Found> find_all(const std::vector<std::string>& requests, ImportNotices& notices,
                            bool& complete) {
  std::vector<Found> found;
  complete = true;
  for (const std::string& request : requests) {
    if (names_directory(request)) {
      notices.directory(request);
      complete = false;
      continue;
    }
    SearchRec srec;
    if (FindFirst(request, kArchiveAttribute, srec) != 0) {
      notices.no_match(request);
      complete = false;
      continue;
    }
    const std::string directory = request_directory_of(request);
    const std::string spelt = request.substr(directory.size());
    do {
      found.push_back({directory + srec.Name, srec.Name, srec.HostName, spelt == srec.HostName});
    } while (FindNext(srec) == 0);
  }
  return found;
}

// A found file the walk would store: not passed over, not the container.
bool storable(const ImportWalk& walk, const Found& f) {
  return !excluded_name(f.name) &&
         !same_host_file(DosFile(f.path).host_path(), walk.container.path());
}

// The codes a run can end with: failures above "files full to 100", which
// is above "no files found".
void raise_pending(ExitCode& pending, ExitCode code) {
  if (pending == ExitCode::kNone || pending == ExitCode::kNoFiles) pending = code;
}

}  // namespace

void import_files(Console& console, Container& container, const std::vector<std::string>& requests,
                  ExitCode& pending, ImportMode mode, ClosingPause closing) {
  // Before anything is searched, reserved or appended.
  if (!container.writable()) {
    end_run(container.refusal_code(ExitCode::kReadOnlyLibrary), container.read_only_reason());
  }
  FileLock lock;
  container.lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kReadError);
  container.reload_or_end_run();
  console.terminal().keep_lines(true);

  ImportNotices notices(container.notices());
  ImportWalk walk(console, container, notices);
  walk.hold_signals();
  walk.mode = mode;
  bool complete = true;
  const std::vector<Found> found = find_all(requests, notices, complete);
  if (found.empty()) end_run(ExitCode::kNoFiles);
  for (const Found& f : found) {
    if (storable(walk, f)) walk.unstored.push_back(f.path);
  }

  for (const Found& f : found) {
    if (walk.full) {
      if (storable(walk, f)) notices.left_out(f.path, "files full to 100");
      continue;
    }
    // A replacing run may still replace in a full library: import_entry
    // sets `full` when a file would need a 101st entry. A run told to stop
    // only names what it leaves unstored.
    if (container.entries().full() && walk.mode == ImportMode::kAdd && !walk.stop_asked()) {
      walk.full = true;
    }
    const bool counted = storable(walk, f);
    if (!walk.full) {
      import_entry(walk, {f.name, f.host, request_directory_of(f.path),
                          f.named ? LinkTrust::kAny : LinkTrust::kOwnersOnly});
    }
    if (walk.full) {
      console.WriteLn("Files full to 100");
      raise_pending(pending, ExitCode::kFilesFull);
      if (counted) notices.left_out(f.path, "files full to 100");
      continue;
    }
    if (counted) ++walk.next_unstored;
  }
  walk.stop_asked();  // a stop met after the last file still ends the run below
  if (!complete) raise_pending(pending, ExitCode::kNoFiles);

  // An import that began no change leaves the library untouched.
  if (walk.record_owed()) container.write_or_end_run();
  walk.hold.reset();
  lock.release();
  if (walk.replaced_any) suggest_compaction(container, container.notices());
  signals::check();  // told to stop: the run ends here, with its record written
  console.terminal().keep_lines(false);
  if (closing == ClosingPause::kNone) return;
  console.WriteLn("Press any key to continue...");
  if (!walk.key_ahead) console.ReadKeyEvent();
  signals::check();  // a signal met while waiting for the key ends the run here
}

}  // namespace zelmor

// makeit: the walk over the import requests. The container stays locked
// from before the first search until the record is written, and the record
// is read again under that lock, so no other writer's appends can slip in
// between the record this run corrects and the bytes it appends. The record
// is written and the lock released before the run waits for its key: no
// other run waits on a person, and the record on disk is never stale.
#include "transfer/import.h"

#include "platform/files/dos_find.h"
#include "platform/files/file_lock.h"
#include "store/lock_wait_at_console.h"
#include "transfer/import_request.h"
#include "transfer/import_walk.h"

namespace zelmor {
namespace {

// One request: false when its search finds nothing at all.
bool walk_request(ImportWalk& walk, const std::string& request, ExitCode& pending) {
  SearchRec srec;
  int16_t dos_error = FindFirst(request, Archive, srec);
  if (dos_error != 0) {
    walk.notices.no_match(request);
    return false;
  }
  do {
    if (walk.container.no_files == kMaxFiles && !walk.stop_asked()) {
      walk.console.WriteLn("Files full to 100");
      pending = ExitCode::kFilesFull;
      walk.full = true;
      return true;
    }
    import_entry(walk, srec.Name, srec.HostName);
    dos_error = FindNext(srec);
  } while (dos_error == 0);
  return true;
}

}  // namespace

void makeit(Console& console, Container& container, CopyBuffer& buffer,
            const CommandLine& command_line, ExitCode& pending) {
  // Before anything is searched, reserved or appended.
  if (!container.writable()) end_run(ExitCode::kReadOnlyLibrary, container.read_only_reason());
  FileLock lock;
  lock_container(lock, container.path(), FileLock::Mode::Exclusive,
                 LockWaitAtConsole(console).policy(), ExitCode::kReadError);
  container.reload();

  ImportNotices notices(container.notices());
  ImportWalk walk(console, container, buffer, notices);
  walk.hold_signals();
  bool found_any = false;
  const std::vector<std::string> requests = import_requests(command_line);
  for (size_t i = 0; i < requests.size() && !walk.full; ++i) {
    walk.request_directory =
        i == 0 ? command_line.request_directory : request_directory_of(requests[i]);
    found_any = walk_request(walk, requests[i], pending) || found_any;
  }
  walk.stop_asked();  // a stop met after the last file still ends the run below
  if (!found_any && !walk.stopping) end_run(ExitCode::kNoFiles);

  // An import that began no change leaves the library untouched.
  if (walk.record_owed()) container.write();
  walk.hold.reset();
  lock.release();
  signals::check();  // told to stop: the run ends here, with its record written
  console.WriteLn("Press any key to continue...");
  if (!walk.key_ahead) console.ReadKeyEvent();
  signals::check();  // a signal met while waiting for the key ends the run here
}

}  // namespace zelmor

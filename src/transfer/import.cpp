// makeit: the walk over the import requests. The container stays locked
// from before the first search until the record is written, and the record
// is read again under that lock, so no other writer's appends can slip in
// between the record this run corrects and the bytes it appends.
#include "transfer/import.h"

#include "platform/dos_find.h"
#include "platform/file_lock.h"
#include "store/record_io.h"
#include "transfer/import_request.h"
#include "transfer/import_walk.h"

namespace zelmor {
namespace {

// One request: false when its search finds nothing at all.
bool walk_request(ImportWalk& walk) {
  RunContext& ctx = walk.ctx;
  SearchRec srec;
  ctx.DosError = FindFirst(ctx.current_request, Archive, srec);
  if (ctx.DosError != 0) return false;
  do {
    if (ctx.no_files == kMaxFiles) {
      ctx.console.WriteLn("Files full to 100");
      ctx.err_msg = 50;
      walk.full = true;
      return true;
    }
    import_entry(walk, srec.Name);
    ctx.DosError = FindNext(srec);
  } while (ctx.DosError == 0);
  return true;
}

void wait_for_key(RunContext& ctx) {
  ctx.console.WriteLn("Press any key to continue...");
  ctx.ch = ctx.console.ReadKey();
  if (ctx.ch == 0) ctx.ch = ctx.console.ReadKey();
}

}  // namespace

void makeit(RunContext& ctx) {
  FileLock lock;
  if ((ctx.Iocode = lock.acquire(ctx.exe_name, FileLock::Mode::Exclusive)) != 0) ctx.fail(1);
  reload_record(ctx);

  ImportWalk walk(ctx);
  bool found_any = false;
  const std::vector<std::string> requests = import_requests(ctx);
  for (size_t i = 0; i < requests.size() && !walk.full; ++i) {
    if (i > 0) {
      ctx.current_request = requests[i];
      ctx.request_directory = request_directory_of(requests[i]);
    }
    found_any = walk_request(walk) || found_any;
  }
  if (!found_any) ctx.fail(3);

  wait_for_key(ctx);
  write_record(ctx);
  walk.hold.reset();
  lock.release();
  signals::check();
}

}  // namespace zelmor

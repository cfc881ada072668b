// The disk-space probe. It proves the room is there by reserving a scratch
// file of whole 60000-byte blocks, one more than the size needs, and
// deleting it again. The scratch file is only ever a file this probe
// created: an existing file of either name is never emptied or removed.
#include "store/disk_probe.h"

#include "platform/file_space.h"
#include "platform/io_result.h"

namespace zelmor {
namespace {

constexpr const char* kFirstChoice = "chvtxlo.x1r";
constexpr const char* kSecondChoice = "chrqpnv.x2r";

enum class Probe { Room, NoRoom, NoProbeFile };

// The first name when it cannot be opened as an existing writable file,
// otherwise the second (the first is left as it was).
void choose_probe_file(DosFile& checkfile) {
  checkfile.Assign(kFirstChoice);
  if (checkfile.Reset() == io::kOk) {
    checkfile.Close();
    checkfile.Assign(kSecondChoice);
  }
}

// Close and erase; their results do not matter to the probe.
void discard(DosFile& checkfile) {
  checkfile.Close();
  checkfile.Erase();
}

Probe run_probe(RunContext& ctx, int32_t text_size) {
  DosFile checkfile;
  choose_probe_file(checkfile);
  if ((ctx.Iocode = RewriteNew(checkfile)) != io::kOk) return Probe::NoProbeFile;

  const int32_t blocks = text_size / static_cast<int32_t>(kBufferSize) + 1;
  ctx.Iocode = ReserveBlocks(checkfile, ctx.buf(), kBufferSize, blocks);
  if (ctx.Iocode != io::kOk) {
    ctx.err_msg = ctx.Iocode == io::kDiskWriteError ? 205 : 2;
    discard(checkfile);
    return Probe::NoRoom;
  }
  discard(checkfile);
  return Probe::Room;
}

}  // namespace

bool checkdiskfree(RunContext& ctx, int32_t text_size) {
  const Probe result = run_probe(ctx, text_size);
  if (result == Probe::NoProbeFile) ctx.fail(2);
  return result == Probe::Room;
}

bool probe_disk_space(RunContext& ctx, int32_t text_size) {
  const Probe result = run_probe(ctx, text_size);
  if (result == Probe::NoProbeFile) ctx.err_msg = 2;
  return result == Probe::Room;
}

}  // namespace zelmor

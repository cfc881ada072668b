// The export: stored entries back to files of the current directory.
//
// Each entry is written to a temporary file and moved over its target only
// once its bytes and its date and time are in place, so a failure or an early
// end of the run (Escape, a signal, any RunEnded) never harms a file that was
// already there and never leaves a partial output file. A stored name that is
// not a plain file name of the current directory ends the run before anything
// is created for it. Data is located from the container size taken with the
// record, never from the size at the moment of use, so other runs appending
// meanwhile do not shift it; reads never go past that size.
#include "transfer/export.h"

#include <algorithm>
#include <string>

#include "platform/io_result.h"
#include "platform/keys.h"
#include "platform/replace_file.h"
#include "store/disk_probe.h"
#include "transfer/export_name.h"

namespace zelmor {
namespace {

constexpr int16_t kReadError = 1;
constexpr int16_t kWriteError = 2;
constexpr int16_t kDiskFullWrite = 5;

int16_t take(RunContext& ctx, int16_t result) {
  ctx.Iocode = result;
  return result;
}

// At most one key per entry: Escape ends the run with err_msg as it stands;
// anything else is dropped, an extended key with its second code.
void poll_keyboard(RunContext& ctx) {
  if (!ctx.console.KeyPressed()) return;
  ctx.ch = ctx.console.ReadKey();
  if (ctx.ch == keys::kEscape) end_the_run();
  if (ctx.ch == keys::kExtended) ctx.ch = ctx.console.ReadKey();
}

// A file that opens for reading and writing is on disk; any failure is not.
bool on_disk(RunContext& ctx, const std::string& name) {
  DosFile existing(name);
  if (take(ctx, existing.Reset()) != io::kOk) return false;
  take(ctx, existing.Close());
  return true;
}

// The run ends with `code` after the output is removed.
[[noreturn]] void fail_output(RunContext& ctx, ReplaceFile& output, DosFile& outfile,
                              int16_t code) {
  output.Discard(outfile);
  ctx.fail(code);
}

// Bytes of entry x from the container's current position to outfile, in
// blocks of at most the buffer's size; the last block is exactly the rest.
void copy_entry(RunContext& ctx, int x, DosFile& outfile, ReplaceFile& output) {
  const int64_t size = ctx.file_record.sizes[x];
  const int64_t start = ctx.data_start(x);
  int64_t totalnumread = 0;
  do {
    const int64_t remaining = size - totalnumread;
    const int64_t in_container = ctx.container_size - (start + totalnumread);
    const int64_t want = std::clamp<int64_t>(std::min({remaining, in_container}), 0, kBufferSize);
    uint32_t numread = 0;
    if (remaining < 0 ||
        take(ctx, ctx.thisfile.BlockRead(ctx.buf(), static_cast<uint32_t>(want), numread)) != 0 ||
        (numread == 0 && remaining > 0)) {
      fail_output(ctx, output, outfile, kReadError);
    }
    if (numread > 0) {
      const int16_t rc = take(ctx, outfile.BlockWrite(ctx.buf(), numread));
      if (rc != 0) {
        fail_output(ctx, output, outfile, rc == io::kDiskWriteError ? kDiskFullWrite : kWriteError);
      }
    }
    totalnumread += numread;
  } while (totalnumread < size);
}

// Opens the container and positions it at entry x's first byte. An entry
// whose data would start inside the program image or the record is damaged.
void seek_entry(RunContext& ctx, int x) {
  if (take(ctx, ctx.thisfile.Reset()) != 0) ctx.fail(kReadError);
  const int64_t start = ctx.data_start(x);
  if (start < ctx.magic_production_exe_size + static_cast<int64_t>(kRecordSize) ||
      take(ctx, ctx.thisfile.Seek(start)) != 0) {
    ctx.fail(kReadError);
  }
}

void export_entry(RunContext& ctx, int x) {
  const std::string out_name = trimmed_name(ctx.file_record.names[x].str());
  // Checked before the probe: a hostile entry creates nothing, not even a probe file.
  if (!is_plain_dos_name(out_name)) ctx.fail(kWriteError);
  if (!checkdiskfree(ctx, ctx.file_record.sizes[x])) end_the_run();
  poll_keyboard(ctx);

  const bool already_on_disk = on_disk(ctx, out_name);
  if (already_on_disk) ctx.console.WriteLn(out_name + " already on disk");

  DosFile outfile;
  ReplaceFile output;  // declared after outfile: removes the temporary file first
  // An entry named like the container would replace the running container
  // (one that is not on disk for writing is refused by Begin as read-only).
  if ((already_on_disk && same_file(out_name, ctx.exe_name)) ||
      take(ctx, output.Begin(out_name, outfile)) != 0) {
    ctx.fail(kWriteError);
  }
  seek_entry(ctx, x);
  if (already_on_disk) {
    ctx.err_msg = 0;
  } else {
    ctx.console.WriteLn("Exporting " + out_name);
  }

  copy_entry(ctx, x, outfile, output);
  // Stamped before the move, so the file appears with its stored time.
  ctx.DosError = outfile.SetFTime(ctx.file_record.times[x]);
  ctx.DosError = 0;  // a date that cannot be set does not stop the export
  if (take(ctx, outfile.Close()) != 0) fail_output(ctx, output, outfile, kWriteError);
  if (take(ctx, output.Commit()) != 0) ctx.fail(kWriteError);
}

}  // namespace

void exportit(RunContext& ctx, int16_t start_file, int16_t end_file) {
  if (start_file != end_file) ctx.console.WriteLn("---Escape to exit---");
  bool opened_container = false;
  for (int x = start_file; x <= end_file; ++x) {
    export_entry(ctx, x);
    opened_container = true;
  }
  if (opened_container && take(ctx, ctx.thisfile.Close()) != 0) ctx.fail(kWriteError);
}

}  // namespace zelmor

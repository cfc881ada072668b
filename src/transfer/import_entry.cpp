// One found file into the container: inspect it, probe for its room, append
// its bytes, enter it. The copy takes at most the size the probe was run
// for, and the entry records the bytes actually appended, so a source that
// changes while it is copied cannot misplace any entry.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/file_space.h"
#include "platform/io_result.h"
#include "store/disk_probe.h"
#include "store/record_io.h"
#include "transfer/import_request.h"
#include "transfer/import_walk.h"

namespace zelmor {
namespace {

constexpr int64_t kLargestOffset = std::numeric_limits<int32_t>::max();

struct SourceFacts {
  int64_t size = 0;
  int32_t time = 0;
};

// Size and packed time of the source, which is left closed.
SourceFacts inspect(ImportWalk& walk, DosFile& text_file) {
  RunContext& ctx = walk.ctx;
  SourceFacts facts;
  if ((ctx.Iocode = text_file.Reset()) != io::kOk) walk.fail_after_record(1);
  if ((ctx.Iocode = text_file.FileSize(facts.size)) != io::kOk) {
    text_file.Close();
    walk.fail_after_record(1);
  }
  if ((ctx.DosError = text_file.GetFTime(facts.time)) != io::kOk) {
    ctx.Iocode = text_file.Close();
    walk.fail_after_record(1);
  }
  if ((ctx.Iocode = text_file.Close()) != io::kOk) walk.fail_after_record(2);
  return facts;
}

// Offsets and sizes are 32-bit: the file must fit, and so must every older
// entry's offset once the file lies behind it.
bool too_large(const RunContext& ctx, int64_t size) {
  if (size > kLargestOffset) return true;
  for (int x = 1; x <= ctx.no_files; ++x) {
    if (ctx.file_record.offsets[x] + size > kLargestOffset) return true;
  }
  return false;
}

// Source reopened, container open and positioned at its end.
void open_for_copy(ImportWalk& walk, DosFile& text_file) {
  RunContext& ctx = walk.ctx;
  if ((ctx.Iocode = text_file.Reset()) != io::kOk) walk.fail_after_record(2);
  DosFile& container = ctx.thisfile;
  int64_t end = 0;
  ctx.Iocode = container.Reset();
  if (ctx.Iocode == io::kOk) ctx.Iocode = container.FileSize(end);
  if (ctx.Iocode == io::kOk) ctx.Iocode = container.Seek(end);
  if (ctx.Iocode != io::kOk) {
    container.Close();
    walk.fail_after_record(1);
  }
}

// The appended bytes belong to no entry; the older entries lie behind them.
[[noreturn]] void copy_failed(ImportWalk& walk, DosFile& text_file, int64_t appended, int16_t code,
                              bool close_both) {
  if (close_both) {
    walk.ctx.thisfile.Close();
    text_file.Close();
  }
  walk.shift_offsets(appended);
  walk.fail_after_record(code);
}

// Appends up to `size` bytes of the source; returns the number appended.
int64_t copy(ImportWalk& walk, DosFile& text_file, int64_t size) {
  RunContext& ctx = walk.ctx;
  walk.hold_signals();
  int64_t total_num_written = 0;
  while (total_num_written < size) {
    const auto want =
        static_cast<uint32_t>(std::min<int64_t>(kBufferSize, size - total_num_written));
    uint32_t num_read = 0;
    ctx.Iocode = text_file.BlockRead(ctx.buf(), want, num_read);
    if (ctx.Iocode != io::kOk) copy_failed(walk, text_file, total_num_written, 90, true);
    if (num_read == 0) break;  // the source shrank since its size was taken
    uint32_t written = 0;
    ctx.Iocode = ctx.thisfile.BlockWrite(ctx.buf(), num_read, &written);
    if (ctx.Iocode != io::kOk) {
      const int16_t code = ctx.Iocode == io::kDiskWriteError ? 5 : 90;
      copy_failed(walk, text_file, total_num_written + written, code, true);
    }
    total_num_written += num_read;
  }
  return total_num_written;
}

void enter(ImportWalk& walk, const std::string& found_name, int64_t stored, int32_t time) {
  walk.shift_offsets(stored);
  RunContext& ctx = walk.ctx;
  const int n = ++ctx.no_files;
  file_record_type& record = ctx.file_record;
  record.names[n].assign(padded_name(found_name));
  record.sizes[n] = static_cast<int32_t>(stored);
  record.offsets[n] = static_cast<int32_t>(stored);
  record.times[n] = time;
  record.formats[n] = 1;
}

}  // namespace

void ImportWalk::shift_offsets(int64_t appended) {
  for (int x = 1; x <= ctx.no_files; ++x) {
    ctx.file_record.offsets[x] = static_cast<int32_t>(ctx.file_record.offsets[x] + appended);
  }
  ctx.container_size += appended;
}

void ImportWalk::fail_after_record(int16_t code) {
  write_record(ctx);
  ctx.fail(code);
}

void import_entry(ImportWalk& walk, const std::string& found_name) {
  RunContext& ctx = walk.ctx;
  if (excluded_name(found_name)) return;
  const std::string path = ctx.request_directory + found_name;
  DosFile text_file(path);
  // On DOS the container is an .EXE and excluded above; here it may carry
  // any name, and appending it to itself is never wanted.
  if (same_host_file(text_file.host_path(), ctx.exe_name)) return;

  const SourceFacts facts = inspect(walk, text_file);
  if (too_large(ctx, facts.size)) {
    ctx.console.WriteLn("Too large for the container: " + path);
    walk.fail_after_record(90);
  }
  if (!probe_disk_space(ctx, static_cast<int32_t>(facts.size))) {
    walk.fail_after_record(ctx.err_msg);
  }
  open_for_copy(walk, text_file);
  ctx.console.WriteLn("Importing " + path);

  const int64_t stored = copy(walk, text_file, facts.size);
  if ((ctx.Iocode = text_file.Close()) != io::kOk) copy_failed(walk, text_file, stored, 1, false);
  if ((ctx.Iocode = ctx.thisfile.Close()) != io::kOk) {
    copy_failed(walk, text_file, stored, 90, false);
  }
  enter(walk, found_name, stored, facts.time);
}

}  // namespace zelmor

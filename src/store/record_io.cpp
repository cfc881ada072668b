// The record is read once at start under a shared lock, together with the
// container's size, because stored files are located from the end of the
// container: a size and a record taken at different moments would misplace
// every entry once another run has appended.
#include "store/record_io.h"

#include "platform/file_lock.h"
#include "platform/io_result.h"

namespace zelmor {
namespace {

// Reads size and record of the container bound to thisfile; closes it.
void read_record_bytes(RunContext& ctx) {
  DosFile& file = ctx.thisfile;
  if ((ctx.Iocode = file.Reset()) != 0) ctx.fail(1);
  int64_t size = 0;
  if ((ctx.Iocode = file.FileSize(size)) != 0) ctx.fail(1);
  if ((ctx.Iocode = file.Seek(ctx.magic_production_exe_size)) != 0) ctx.fail(1);
  RecordBytes bytes{};
  uint32_t got = 0;
  ctx.Iocode = file.BlockRead(bytes.data(), kRecordSize, got);
  if (ctx.Iocode == 0 && got != kRecordSize) ctx.Iocode = io::kDiskReadError;
  if (ctx.Iocode != 0) ctx.fail(1);
  if ((ctx.Iocode = file.Close()) != 0) ctx.fail(1);

  ctx.container_size = size;
  ctx.record_on_disk = bytes;
  ctx.file_record = decode_record(bytes);
  ctx.no_files = count_files(ctx.file_record);
}

// Writes the in-memory record into the open container and closes it.
void write_open_record(RunContext& ctx) {
  DosFile& file = ctx.thisfile;
  if ((ctx.Iocode = file.Seek(ctx.magic_production_exe_size)) != 0) ctx.fail(2);
  const RecordBytes bytes = encode_record(ctx.file_record);
  ctx.Iocode = file.BlockWrite(bytes.data(), kRecordSize);
  if (ctx.Iocode != 0) ctx.fail(ctx.Iocode == io::kDiskWriteError ? 5 : 2);
  if ((ctx.Iocode = file.Close()) != 0) ctx.fail(2);
  ctx.record_on_disk = bytes;
}

}  // namespace

void read_file_Record(RunContext& ctx) {
  FileLock lock;
  if ((ctx.Iocode = lock.acquire(ctx.exe_name, FileLock::Mode::Shared)) != 0) ctx.fail(1);
  read_record_bytes(ctx);
  lock.release();
  if (ctx.ParamCount() == 0 && ctx.no_files == 0) ctx.err_msg = 3;
}

void reload_record(RunContext& ctx) {
  read_record_bytes(ctx);
}

void write_record(RunContext& ctx) {
  if ((ctx.Iocode = ctx.thisfile.Reset()) != 0) ctx.fail(1);
  write_open_record(ctx);
}

void write_record_if_unchanged(RunContext& ctx) {
  FileLock lock;
  if ((ctx.Iocode = lock.acquire(ctx.exe_name, FileLock::Mode::Exclusive)) != 0) ctx.fail(2);
  DosFile& file = ctx.thisfile;
  if ((ctx.Iocode = file.Reset()) != 0) ctx.fail(1);

  int64_t size = 0;
  RecordBytes on_disk{};
  uint32_t got = 0;
  bool same = file.FileSize(size) == 0 && size == ctx.container_size &&
              file.Seek(ctx.magic_production_exe_size) == 0 &&
              file.BlockRead(on_disk.data(), kRecordSize, got) == 0 && got == kRecordSize &&
              on_disk == ctx.record_on_disk;
  if (!same) {
    // Another run changed the container: our record would misplace its entries.
    ctx.Iocode = file.Close();
    ctx.fail(2);
  }
  write_open_record(ctx);
}

}  // namespace zelmor

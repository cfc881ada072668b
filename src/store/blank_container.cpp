// The "template" mode: ZELMOR.EXE in the current directory, the running
// container's program image followed by a blank record. The image and the
// record behind it are copied block by block through buf (the image is
// larger than buf); the copied record is then overwritten by the blank one.
// The running container is only read.
#include "store/blank_container.h"

#include <algorithm>

#include "platform/file_space.h"
#include "platform/io_result.h"
#include "store/disk_probe.h"
#include "store/record_io.h"

namespace zelmor {
namespace {

constexpr const char* kTemplateName = "ZELMOR.EXE";

int64_t blank_container_size(const RunContext& ctx) {
  return ctx.magic_production_exe_size + static_cast<int64_t>(kRecordSize);
}

// Creates ZELMOR.EXE, runnable at once; ends the run when it exists.
void create_outfile(RunContext& ctx, DosFile& outfile) {
  outfile.Assign(kTemplateName);
  if (outfile.Reset() == io::kOk) {
    outfile.Close();
    ctx.fail(20);
  }
  if ((ctx.Iocode = outfile.Rewrite()) != io::kOk) ctx.fail(2);
  if ((ctx.Iocode = make_executable(outfile)) != io::kOk) ctx.fail(2);
}

// Copies the image and record from the start of the running container; a
// container that ends early is copied as far as it goes.
void copy_image(RunContext& ctx, DosFile& outfile) {
  int64_t remaining = blank_container_size(ctx);
  while (remaining > 0) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(kBufferSize, remaining));
    uint32_t numread = 0;
    if ((ctx.Iocode = ctx.thisfile.BlockRead(ctx.buf(), want, numread)) != io::kOk) ctx.fail(1);
    if (numread == 0) return;
    if ((ctx.Iocode = outfile.BlockWrite(ctx.buf(), numread)) != io::kOk) ctx.fail(2);
    remaining -= numread;
  }
}

}  // namespace

void create_template(RunContext& ctx) {
  if ((ctx.Iocode = ctx.thisfile.Reset()) != io::kOk) ctx.fail(1);
  if (!checkdiskfree(ctx, static_cast<int32_t>(blank_container_size(ctx)))) end_the_run();

  DosFile outfile;
  create_outfile(ctx, outfile);
  copy_image(ctx, outfile);
  if ((ctx.Iocode = ctx.thisfile.Close()) != io::kOk) ctx.fail(2);
  if ((ctx.Iocode = outfile.Close()) != io::kOk) ctx.fail(2);

  ctx.file_record = blank_record();
  ctx.no_files = 0;
  ctx.thisfile.Assign(kTemplateName);
  write_record(ctx);
  ctx.thisfile.Assign(ctx.exe_name);
}

}  // namespace zelmor

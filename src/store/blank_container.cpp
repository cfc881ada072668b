// The "template" mode: ZELMOR.EXE in the current directory, the running
// container's program image followed by a blank record. The image and the
// record behind it are copied block by block through buf (the image is
// larger than buf); the copied record is then overwritten by the blank one.
// The running container is only read, and opened for reading only, so a
// container this user cannot write still makes a template.
//
// ZELMOR.EXE is made by one exclusive create that follows no symbolic link,
// and every byte goes through that one descriptor: in a shared directory a
// name tested first and opened later, or opened again by path for the
// record, could be a link to another file of the user by then.
#include "store/blank_container.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/files/file_space.h"
#include "platform/files/io_result.h"
#include "store/disk_room.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

constexpr const char* kTemplateName = "ZELMOR.EXE";

int64_t blank_container_size(const Container& container) {
  return container.magic_production_exe_size() + static_cast<int64_t>(kRecordSize);
}

// Creates ZELMOR.EXE, runnable at once, with room for `size` bytes; ends the
// run when it exists, or (removing it again) when the room is not there. An
// existing name is told as one that exists when this user could open it for
// writing, and as one that cannot be created otherwise; it is only looked at.
void create_outfile(DosFile& outfile, int64_t size) {
  outfile.Assign(kTemplateName);
  const int16_t created = outfile.CreateNew();
  if (created == io::kFileExists) {
    const FailureReason why = outfile.last_failure();
    DosFile existing(kTemplateName);
    if (existing.Reset() == io::kOk) {
      existing.Close();
      end_run(ExitCode::kTemplateExists);
    }
    end_run(ExitCode::kWriteError, why);
  }
  require_ok(created, ExitCode::kWriteError, outfile.last_failure());
  if (const auto code = reserve_disk_room(outfile, size)) {
    const FailureReason why = outfile.last_failure();
    outfile.Close();
    outfile.Erase();
    end_run(*code, why);
  }
  require_ok(make_executable(outfile), ExitCode::kWriteError, outfile.last_failure());
}

// Copies the image and record from the start of the running container; a
// container that ends early is copied as far as it goes.
void copy_image(Container& container, CopyBuffer& buffer, DosFile& outfile) {
  int64_t remaining = blank_container_size(container);
  while (remaining > 0) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(kBufferSize, remaining));
    uint32_t numread = 0;
    require_ok(container.file().BlockRead(buffer.data(), want, numread), ExitCode::kReadError,
               container.file().last_failure());
    if (numread == 0) return;
    require_ok(outfile.BlockWrite(buffer.data(), numread), ExitCode::kWriteError,
               outfile.last_failure());
    remaining -= numread;
  }
}

// A new container's record is blank.
void write_blank_record(const Container& container, DosFile& outfile) {
  const FailureReason& why = outfile.last_failure();
  require_ok(outfile.Seek(container.magic_production_exe_size()), ExitCode::kWriteError, why);
  const RecordBytes bytes = encode_record(blank_record());
  const int16_t io_result = outfile.BlockWrite(bytes.data(), kRecordSize);
  require_ok(io_result,
             io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError, why);
}

}  // namespace

void create_template(Container& container, CopyBuffer& buffer) {
  require_ok(container.open_file(OpenMode::Read), ExitCode::kReadError,
             container.file().last_failure());
  DosFile outfile;
  create_outfile(outfile, blank_container_size(container));
  copy_image(container, buffer, outfile);
  require_ok(container.file().Close(), ExitCode::kWriteError, container.file().last_failure());
  write_blank_record(container, outfile);
  require_ok(outfile.Close(), ExitCode::kWriteError, outfile.last_failure());
}

}  // namespace zelmor

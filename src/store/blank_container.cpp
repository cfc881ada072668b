// The "template" mode: ZELMOR.EXE (or the name given) in the current directory, the running
// container's program image followed by a blank record. The image and the
// record behind it are copied block by block through buf (the image is
// larger than buf); the copied record is then overwritten by the blank one.
// The running container is only read, and opened for reading only, so a
// container this user cannot write still makes a template.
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

int64_t blank_container_size(const Container& container) {
  return container.magic_production_exe_size() + static_cast<int64_t>(kRecordSize);
}

// Creates `name`, runnable at once, with room for `size` bytes; ends the
// run when it exists, or (removing it again) when the room is not there.
void create_outfile(DosFile& outfile, const std::string& name, int64_t size) {
  outfile.Assign(name);
  if (outfile.Reset() == io::kOk) {
    outfile.Close();
    if (name == kTemplateName) end_run(ExitCode::kTemplateExists);
    end_the_run(code_value(ExitCode::kTemplateExists), name + ": exists on disk");
  }
  require_ok(outfile.Rewrite(), ExitCode::kWriteError, outfile.last_failure());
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

}  // namespace

void create_template(Container& container, CopyBuffer& buffer, const std::string& name) {
  require_ok(container.open_file(OpenMode::Read), ExitCode::kReadError,
             container.file().last_failure());
  DosFile outfile;
  create_outfile(outfile, name, blank_container_size(container));
  copy_image(container, buffer, outfile);
  require_ok(container.file().Close(), ExitCode::kWriteError, container.file().last_failure());
  require_ok(outfile.Close(), ExitCode::kWriteError, outfile.last_failure());

  Container blank(name, container.magic_production_exe_size());
  blank.write_new();  // a new container's record is blank
  for (std::string& line : blank.notices().take()) container.notices().add(std::move(line));
}

}  // namespace zelmor

// The "template" mode: ZELMOR.EXE (or the name given) in the current directory, the running
// container's program image followed by a blank record. The image and the
// record behind it are copied block by block through buf (the image is
// larger than buf); the copied record is then overwritten by the blank one.
// The running container is only read, and opened for reading only, so a
// container this user cannot write still makes a template.
//
// It is all written into a temporary file beside it, which takes the name
// ZELMOR.EXE only once it is whole and only while no file has that name: a
// run that fails or is killed half-way never leaves a ZELMOR.EXE that is no
// container (and that the next template run would refuse to replace).
// The temporary file is made by an exclusive create that follows no
// symbolic link, and every byte goes through its one descriptor: in a shared
// directory a name opened again by path could be a link to another file of
// the user by then.
#include "store/blank_container.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/files/file_space.h"
#include "platform/files/io_result.h"
#include "platform/files/replace_file.h"
#include "store/disk_room.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

int64_t blank_container_size(int64_t image_size) {
  return image_size + static_cast<int64_t>(kRecordSize);
}

// The run ends with `code`; a failure of the temporary file is told as one
// of ZELMOR.EXE, which it stands for.
[[noreturn]] void fail_template(ReplaceFile& output, DosFile& outfile, ExitCode code,
                                const FailureReason& why) {
  FailureReason reason = why;
  if (reason.path == outfile.name() || reason.path == output.temp_path()) {
    reason.path = output.target_host();
  }
  output.Discard(outfile);
  end_run(code, reason);
}

void template_ok_or_end_run(int16_t io_result, ReplaceFile& output, DosFile& outfile, ExitCode code,
                            const FailureReason& why) {
  if (io_result != io::kOk) fail_template(output, outfile, code, why);
}

// Begins the temporary file of `name`, runnable at once, with room for
// `size` bytes; ends the run when `name` exists, or (removing the temporary
// file) when the room is not there.
void create_outfile_or_end_run(ReplaceFile& output, DosFile& outfile, const std::string& name,
                               int64_t size) {
  outfile.Assign(name);
  if (outfile.Reset() == io::kOk) {
    outfile.CloseUnwritten();  // opened only to see that the name is taken
    if (name == kTemplateName) end_run(ExitCode::kTemplateExists);
    end_the_run(code_value(ExitCode::kTemplateExists), name + ": exists on disk");
  }
  const int16_t begun = output.Begin(name, outfile);
  if (begun != io::kOk) {
    // The temporary file is made in the current directory, beside the name
    // it is to take: a name in another directory is refused as such, not
    // by the existence probe's "No such file" of a moment ago.
    if (output.target_host().empty() && output.failure().empty()) {
      end_the_run(code_value(ExitCode::kWriteError),
                  name +
                      ": a template is written into the current directory; give a name "
                      "without a directory");
    }
    FailureReason why = output.failure().empty() ? outfile.last_failure() : output.failure();
    if (why.path.empty() || why.path == outfile.name()) why.path = name;
    end_run(ExitCode::kWriteError, why);
  }
  if (const auto code = reserve_disk_room(outfile, size)) {
    fail_template(output, outfile, *code, outfile.last_failure());
  }
  template_ok_or_end_run(make_executable(outfile), output, outfile, ExitCode::kWriteError,
                         outfile.last_failure());
}

// Copies the image and record from the start of `source` (the running
// container, or the running program's own image); a source that ends early
// is copied as far as it goes.
void copy_image(DosFile& source, int64_t image_size, CopyBuffer& buffer, ReplaceFile& output,
                DosFile& outfile) {
  int64_t remaining = blank_container_size(image_size);
  while (remaining > 0) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(kBlockSize, remaining));
    uint32_t numread = 0;
    if (source.BlockRead(buffer.data(), want, numread) != io::kOk) {
      const FailureReason why = source.last_failure();
      output.Discard(outfile);
      end_run(ExitCode::kReadError, why);
    }
    if (numread == 0) return;
    template_ok_or_end_run(outfile.BlockWrite(buffer.data(), numread), output, outfile,
                           ExitCode::kWriteError, outfile.last_failure());
    remaining -= numread;
  }
}

// A new container's record is blank; it is written through the temporary
// file's own descriptor.
void write_blank_record(int64_t image_size, ReplaceFile& output, DosFile& outfile) {
  template_ok_or_end_run(outfile.Seek(image_size), output, outfile, ExitCode::kWriteError,
                         outfile.last_failure());
  const RecordBytes bytes = encode_record(blank_record());
  const int16_t io_result = outfile.BlockWrite(bytes.data(), kRecordSize);
  template_ok_or_end_run(
      io_result, output, outfile,
      io_result == io::kDiskWriteError ? ExitCode::kExeDamaged : ExitCode::kWriteError,
      outfile.last_failure());
}

// `source` is open for reading at the image's first byte.
void write_template_or_end_run(DosFile& source, int64_t image_size, CopyBuffer& buffer,
                               const std::string& name) {
  remove_left_temporaries();
  DosFile outfile;
  ReplaceFile output(TemporaryKind::kTemplate);  // after outfile: removes the temporary first
  create_outfile_or_end_run(output, outfile, name, blank_container_size(image_size));
  copy_image(source, image_size, buffer, output, outfile);
  if (source.Close() != io::kOk) {
    const FailureReason why = source.last_failure();
    output.Discard(outfile);
    end_run(ExitCode::kWriteError, why);
  }
  write_blank_record(image_size, output, outfile);
  template_ok_or_end_run(outfile.Close(), output, outfile, ExitCode::kWriteError,
                         outfile.last_failure());
  // The commit runs before its failure is looked at (arguments have no order).
  const int16_t committed = output.CommitNew();
  ok_or_end_run(
      committed,
      output.commit_failure().error == EEXIST ? ExitCode::kTemplateExists : ExitCode::kWriteError,
      output.commit_failure());
}

}  // namespace

void create_template_or_end_run(Container& container, CopyBuffer& buffer, const std::string& name) {
  ok_or_end_run(container.open_file(OpenMode::kRead), ExitCode::kReadError,
                container.file().last_failure());
  write_template_or_end_run(container.file(), container.image_size(), buffer, name);
}

void create_template_or_end_run(const ProgramImage& image, CopyBuffer& buffer,
                                const std::string& name) {
  DosFile source;
  ok_or_end_run(source.OpenHeld(image.file, OpenMode::kRead), ExitCode::kReadError,
                source.last_failure());
  write_template_or_end_run(source, image.size, buffer, name);
}

}  // namespace zelmor

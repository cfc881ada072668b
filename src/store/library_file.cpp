// The record is read only when the image leaves room for it, so a short
// file or a header that points far past the end costs no read beyond it.
#include "store/library_file.h"

#include <utility>

#include "platform/files/failure_reason.h"
#include "store/record.h"

namespace zelmor {
namespace {

constexpr const char* kNoRecord = "no library record behind its program image";

}  // namespace

// Each failure leaves through its own return with problem filled; image_size is written only on
// success, so it stays 0 for a file that is refused.
LibraryLook look_at_library(const elf::ReadAt& read, int64_t size) {
  LibraryLook look;
  const elf::ImageExtent image = elf::image_extent(read);
  if (image.problem != elf::ImageProblem::kNone) {
    look.problem = elf::problem_text(image.problem);
    return look;
  }
  // The record's size is taken from the file's size rather than added to the image's, so a huge
  // image size cannot overflow. A file of 6000 bytes leaves room for an image of at most 100; one
  // shorter than a record makes the right side negative, which an image of 0 bytes or more
  // exceeds.
  if (size < 0 || image.size > size - static_cast<int64_t>(kRecordSize)) {
    look.problem = kNoRecord;
    return look;
  }
  RecordBytes record{};
  // The short circuit matters: looks_like_record judges the buffer only once the read has filled
  // it.
  if (!read(static_cast<uint64_t>(image.size), record.data(), record.size()) ||
      !looks_like_record(record)) {
    look.problem = kNoRecord;
    return look;
  }
  look.image_size = image.size;
  return look;
}

LibraryLook look_at_library(const HeldFile& file) {
  return look_at_library(file.reader(), file.size_now());
}

std::string carried_program(const HeldFile& file) {
  const elf::ReadAt read = file.reader();
  return elf::program_name(elf::program_note(read, elf::image_extent(read)));
}

const char* kind_text(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
      return "a regular file";
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kDevice:
      return "a device";
    case FileKind::kOther:
      return "not a regular file";
  }
  // The switch has no default label, so a compiler can warn when a new kind lacks a case. This
  // line answers for a value outside the enumerators.
  return "not a regular file";
}

OpenedLibrary open_library_as_data(const std::string& path) {
  OpenedLibrary opened;
  if (const int error = opened.file.open(path)) {
    const FileKind kind = opened.file.refused_kind();
    opened.refusal = kind == FileKind::kRegular
                         ? FailureReason{path, error}.describe()
                         : path + ": not a Zelmor library (" + kind_text(kind) + ")";
    return opened;
  }
  opened.look = look_at_library(opened.file);
  // A file that opens but holds no library is closed again, so the caller gets a held file only
  // together with an empty refusal.
  if (!opened.look.is_library()) {
    opened.refusal = path + ": not a Zelmor library (" + opened.look.problem + ")";
    opened.file.close();
  }
  return opened;
}

}  // namespace zelmor

// A file taken as a library's data, never as a program: a library someone
// handed over, opened with `-f FILE` by whatever Zelmor runs. Its program
// image is never executed, loaded or trusted, and never compared with the
// running program's: only its ELF header says how long it is, and the
// bytes behind it must be a record.
//
// A library is a regular file opened once, read-only (HeldFile), whose
// image size its ELF header gives (any class, byte order or machine), with
// at least a record's 5900 bytes behind that image which looks_like_record
// accepts. Everything is read through the one descriptor, within the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/held_file.h"
#include "platform/process/elf_image.h"

namespace zelmor {

struct LibraryLook {
  int64_t image_size = 0;  // where the record lies
  // Why the file is no library ("not an ELF file"); empty when it is one.
  std::string problem;
  bool is_library() const { return problem.empty(); }
};

// Looks at a file of `size` bytes through `read`.
LibraryLook look_at_library(const elf::ReadAt& read, int64_t size);
// The same through a held file's descriptor.
LibraryLook look_at_library(const HeldFile& file);

// The program a library carries, as its summary names it: "Zelmor 1.0.0
// (x86-64)" from the note in its image, or "unknown" (read through the
// held file, within the image).
std::string carried_program(const HeldFile& file);

// What a file that cannot be held is, as a refusal names it ("a directory").
const char* kind_text(FileKind kind);

// FILE opened as data: held and looked at, or the line it is refused with.
struct OpenedLibrary {
  HeldFile file;
  LibraryLook look;
  // "FILE: not a Zelmor library (REASON)", or "FILE: REASON" (the system's)
  // when it cannot be opened at all; empty when it is a library.
  std::string refusal;
};
OpenedLibrary open_library_as_data(const std::string& path);

}  // namespace zelmor

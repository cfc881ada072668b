// The "template" mode: an empty container, ZELMOR.EXE in the current
// directory or the name given: a program image followed by a blank record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/held_file.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

inline constexpr const char* kTemplateName = "ZELMOR.EXE";

// A program image to copy: the first `size` bytes of the held `file`.
struct ProgramImage {
  const HeldFile& file;
  int64_t size;
};

// With the running container's own image. Ends the run with
// kTemplateExists when `name` exists.
void create_template_or_end_run(Container& container, CopyBuffer& buffer,
                                const std::string& name = kTemplateName);
// The same with `image` (the running program's, when it works on a library
// opened as data).
void create_template_or_end_run(const ProgramImage& image, CopyBuffer& buffer,
                                const std::string& name = kTemplateName);

}  // namespace zelmor

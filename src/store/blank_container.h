// The "template" mode: an empty container, ZELMOR.EXE in the current
// directory or the name given.
#pragma once

#include <string>

#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

inline constexpr const char* kTemplateName = "ZELMOR.EXE";

// Ends the run with kTemplateExists when `name` exists.
void create_template_or_end_run(Container& container, CopyBuffer& buffer,
                                const std::string& name = kTemplateName);

}  // namespace zelmor

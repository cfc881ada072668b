// The "template" mode: ZELMOR.EXE, an empty container, in the current directory.
#pragma once

#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

void create_template(Container& container, CopyBuffer& buffer);

}  // namespace zelmor

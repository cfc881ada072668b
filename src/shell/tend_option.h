// The options that change a library without the full-screen console:
// --remove, --rename and --compact. They bind the container as every
// writing run does (its journal recovered, its write permission decided)
// and say everything on standard error; the exit status is the code the
// run ended with (8 on a library this user cannot write), else 1 when a
// name was not found or refused, else 0.
#pragma once

#include "shell/option_library.h"
#include "shell/request.h"

namespace zelmor {

[[nodiscard]] int run_tending_option(const Request& request, const OptionLibrary& library);

}  // namespace zelmor

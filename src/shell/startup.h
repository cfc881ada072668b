// Start-up of a run: console set-up, the same-drive rule, the shared buffer,
// the container binding and its record, and the import request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/run_context.h"

namespace zelmor {

struct ProgramInputs {
  std::vector<std::string> params;  // command-line parameters 1..n
  std::string exe_path;             // the container; empty when the system gave none
  int64_t image_size = 0;           // size of the program image
  bool verify_image = true;         // check that exe_path holds this program
};

// A copy with "A".."Z" turned into "a".."z"; every other byte unchanged.
std::string Lowercase(const std::string& convert_string);

// The start-up steps up to the dispatch. Ends the run on failure.
void housekeeping(RunContext& ctx, const ProgramInputs& inputs);

// Runs the mode that the first parameter selects.
void dispatch(RunContext& ctx);

}  // namespace zelmor

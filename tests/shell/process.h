// Runs the built container as a separate process, as a user would: standard
// input from /dev/null (or given text), output captured, in a chosen directory.
#pragma once

#include <string>

namespace zelmor::test {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

ProcessResult run_process(const std::string& program, const std::string& args,
                          const std::string& directory, const std::string& input = "");

}  // namespace zelmor::test

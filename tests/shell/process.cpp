/*
 * Runs a program through the shell and returns its exit status with both output streams. Input
 * text is put in a file beforehand and standard error goes to another, so the single pipe carries
 * standard output alone. The pipe is read to its end before the status is collected, and the error
 * file is read once the run is over.
 */
#include "shell/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace zelmor::test {

ProcessResult run_process(const std::string& program, const std::string& args,
                          const std::string& directory, const std::string& input) {
  const std::string input_file = directory + "/.stdin";
  {
    // Leaving the block closes the stream, so the text is in the file before the shell opens it.
    std::ofstream in(input_file, std::ios::binary);
    in << input;
  }
  // Standard error is kept outside the directory, which the program may search.
  static int runs = 0;
  // The process id keeps parallel test processes apart, the counter successive runs within one.
  const std::string error_file =
      "/tmp/zelmor-test-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
  const std::string command = "cd '" + directory + "' && '" + program + "' " + args + " < '" +
                              input_file + "' 2>'" + error_file + "'";
  ProcessResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.out.append(chunk.data(), n);
  const int raw = pclose(pipe);
  std::remove(input_file.c_str());
  {
    std::ifstream err(error_file, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  }
  std::remove(error_file.c_str());
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  return result;
}

}  // namespace zelmor::test

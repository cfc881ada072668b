// Build step: writes the manual page and the bash completion script, both
// made from the command table, for the install step to pick up.
// Usage: make_docs MANUAL_PAGE COMPLETION_SCRIPT
#include <cstdio>
#include <fstream>

#include "shell/manual.h"

namespace {

bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_docs MANUAL_PAGE COMPLETION_SCRIPT\n", stderr);
    return 2;
  }
  if (!write_file(argv[1], zelmor::manual_page()) ||
      !write_file(argv[2], zelmor::bash_completion())) {
    std::perror("make_docs");
    return 1;
  }
  return 0;
}

// Lines a run has to say on standard error ("zelmor: ..."), kept until the
// terminal is given back: written at once they would land in the middle of a
// full-screen page. The container's journal, the import, the export, the
// catalogue's tending and the shell add to the container's list; the shell
// prints it after restoring the terminal, before the exit report.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelmor {

class Notices {
 public:
  // A whole line, without its line end.
  void add(std::string line) { lines_.push_back(std::move(line)); }
  // The lines noted so far, in order; none are kept afterwards.
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace zelmor

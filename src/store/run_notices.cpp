// One list per process: a run is one process, and tests take the list after
// each case.
#include "store/run_notices.h"

#include <utility>

namespace zelmor {
namespace {

std::vector<std::string>& notices() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

void add_notice(std::string line) {
  notices().push_back(std::move(line));
}

std::vector<std::string> take_notices() {
  return std::exchange(notices(), {});
}

}  // namespace zelmor

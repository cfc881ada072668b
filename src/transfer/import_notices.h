// What an import has to tell beside its screen lines: requests that matched
// no file, and files it passed over by the exclusion rule. They are gathered
// while the console owns the screen and go to standard error once the
// terminal is given back. A file passed over is named once, however many
// requests find it.
#pragma once

#include <set>
#include <string>

#include "store/notices.h"

namespace zelmor {

class ImportNotices {
 public:
  explicit ImportNotices(Notices& out) : out_(out) {}

  void no_match(const std::string& request);
  void passed_over(const std::string& path);
  // A file the run did not store because it was told to stop.
  void not_stored(const std::string& path);

 private:
  Notices& out_;
  std::set<std::string> passed_over_;
};

}  // namespace zelmor

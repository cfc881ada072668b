// What an import has to tell beside its screen lines: requests that matched
// no file or named a directory, files it passed over by the exclusion rule,
// and files it left out when the library or the disk was full. They are gathered
// while the console owns the screen and go to standard error once the
// terminal is given back. A file passed over is named once, however many
// requests find it; so is a file not stored for another reason (the
// library itself, a file whose size reads 0 but which yields bytes).
#pragma once

#include <set>
#include <string>

#include "store/notices.h"

namespace zelmor {

class ImportNotices {
 public:
  explicit ImportNotices(Notices& out) : out_(out) {}

  void no_match(const std::string& request);
  // A request naming a directory, which the search never enters.
  void directory(const std::string& request);
  void passed_over(const std::string& path);
  // A file --update passes over: the entry it stands for is as new.
  void not_newer(const std::string& path);
  // A file stored as another entry of a name the library already held.
  void stored_again(const std::string& name);
  // A found file that is refused, and why.
  void refused(const std::string& path, const std::string& why);
  // A file the run did not store: `reason` is the report line it ended on.
  void left_out(const std::string& path, const std::string& reason);
  // A file the run did not store because it was told to stop.
  void not_stored(const std::string& path);

 private:
  Notices& out_;
  std::set<std::string> passed_over_;
};

}  // namespace zelmor

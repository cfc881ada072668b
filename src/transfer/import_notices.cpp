#include "transfer/import_notices.h"

namespace zelmor {

void ImportNotices::no_match(const std::string& request) {
  out_.add("no file matches " + request);
}

void ImportNotices::passed_over(const std::string& path) {
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": passed over (program or image file)");
}

void ImportNotices::not_stored(const std::string& path, const std::string& why) {
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": " + why);
}

}  // namespace zelmor

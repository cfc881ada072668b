#include "transfer/import_notices.h"

namespace zelmor {

void ImportNotices::no_match(const std::string& request) {
  lines_.push_back("no file matches " + request + "\n");
}

void ImportNotices::passed_over(const std::string& path) {
  if (!passed_over_.insert(path).second) return;
  lines_.push_back("zelmor: " + path + ": passed over (program or image file)\n");
}

}  // namespace zelmor

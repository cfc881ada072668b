#include "transfer/import_notices.h"

namespace zelmor {

void ImportNotices::no_match(const std::string& request) {
  out_.add("no file matches " + request);
}

void ImportNotices::passed_over(const std::string& path) {
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": passed over (program or image file)");
}

void ImportNotices::stored_again(const std::string& name) {
  out_.add("zelmor: " + name + ": already stored; stored again (--replace replaces it)");
}

void ImportNotices::not_replaced(const std::string& name, int k) {
  out_.add("zelmor: " + name + ": entry " + std::to_string(k) +
           " bears this name too; only the first was replaced");
}

}  // namespace zelmor

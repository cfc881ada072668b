/*
 * Words what befalls a request or file as one line and hands it to out_. Three of the notices,
 * passed_over, not_newer and refused, share one set of paths, so the first to name a path silences
 * the others for it; the rest are added on every call.
 */
#include "transfer/import_notices.h"

namespace zelmor {

void ImportNotices::no_match(const std::string& request) {
  out_.add("zelmor: no file matches " + request);
}

void ImportNotices::directory(const std::string& request) {
  std::string dir = request;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  out_.add("zelmor: " + dir + ": is a directory (give a pattern such as " + dir + "/*.*)");
}

void ImportNotices::left_out(const std::string& path, const std::string& reason) {
  out_.add("zelmor: " + path + ": left out (" + reason + ")");
}

void ImportNotices::passed_over(const std::string& path) {
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": passed over (program or image file)");
}

void ImportNotices::not_newer(const std::string& path) {
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": passed over (not newer than the stored text)");
}

void ImportNotices::not_stored(const std::string& path) {
  out_.add("zelmor: " + path + ": not stored: the run was told to stop");
}

void ImportNotices::stored_again(const std::string& name) {
  out_.add("zelmor: " + name + ": already stored; stored again (--replace replaces it)");
}

void ImportNotices::refused(const std::string& path, const std::string& why) {
  // The key is the path's text, so one file reached through two directory spellings is told twice.
  if (!passed_over_.insert(path).second) return;
  out_.add("zelmor: " + path + ": " + why);
}

}  // namespace zelmor

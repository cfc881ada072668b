// Request and name rules of the import. The exclusions are plain substring
// tests on the 8.3 name, so IMAGES.TXT is taken while MYIMAGE.DOC is not.
#include "transfer/import_request.h"

#include "store/record.h"

namespace zelmor {

std::string request_directory_of(std::string_view request) {
  const size_t cut = request.find_last_of(":\\/");
  if (cut == std::string_view::npos) return "";
  return std::string(request.substr(0, cut + 1));
}

bool excluded_name(std::string_view found_name) {
  for (const char* part : {".EXE", ".COM", ".BAT", "IMAGE."}) {
    if (found_name.find(part) != std::string_view::npos) return true;
  }
  return false;
}

std::string padded_name(std::string_view found_name) {
  std::string name(found_name);
  if (name.size() < static_cast<size_t>(kNameLength)) name.resize(kNameLength, ' ');
  return name;
}

}  // namespace zelmor

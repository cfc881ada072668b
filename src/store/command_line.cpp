/*
 * Builds a CommandLine from the raw parameters; given none, the mode word, request and directory
 * all stay empty.
 */
#include "store/command_line.h"

#include <utility>

#include "platform/ascii.h"

namespace zelmor {

std::string Lowercase(const std::string& convert_string) {
  return ascii::lower(convert_string);
}

std::string request_directory_of(std::string_view request) {
  const size_t cut = request.find_last_of(":\\/");
  if (cut == std::string_view::npos) return "";
  // The separator itself is kept, so "C:\TEXTS\*.TXT" gives "C:\TEXTS\" and "A:X.TXT" gives "A:",
  // ready for a name to follow.
  return std::string(request.substr(0, cut + 1));
}

CommandLine CommandLine::parse(std::vector<std::string> params) {
  CommandLine line;
  line.params = std::move(params);
  if (!line.params.empty()) {
    line.param = Lowercase(line.params.front());
    line.current_request = line.params.front();
  }
  line.request_directory = request_directory_of(line.current_request);
  return line;
}

}  // namespace zelmor

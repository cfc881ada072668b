// What each option puts into the request, and the checks of operands that
// refuse a request before it runs.
#include <charconv>
#include <cstdint>

#include "shell/modes.h"
#include "shell/request.h"

namespace zelmor {

bool set_library_file(Request& request, std::string_view file) {
  if (file.empty()) return false;
  request.library_file = std::string(file);
  return true;
}

// SECONDS: a whole or decimal number of seconds, at most a day.
bool set_wait_bound(Request& request, std::string_view seconds) {
  double value = -1;
  const char* end = seconds.data() + seconds.size();
  const auto [stop, error] = std::from_chars(seconds.data(), end, value);
  if (seconds.empty() || error != std::errc() || stop != end || !(value >= 0) || value > 86400) {
    return false;
  }
  request.wait_bound = std::chrono::milliseconds(static_cast<int64_t>(value * 1000));
  return true;
}

bool set_long_names(Request& request, std::string_view) {
  request.export_options.names = ExportNames::kLongNames;
  return true;
}

bool set_no_clobber(Request& request, std::string_view) {
  request.export_options.keep_existing = true;
  return true;
}

bool set_into(Request& request, std::string_view directory) {
  if (directory.empty()) return false;
  request.into = std::string(directory);
  return true;
}

bool set_export_all(Request& request, std::string_view) {
  request.export_all = true;
  return true;
}

bool set_no_pause(Request& request, std::string_view) {
  request.closing = ClosingPause::kNone;
  return true;
}

// An entry's name or number never holds a "/": one that does was meant as
// a place to write to.
std::optional<std::string> refused_exported_entry(const std::string& name, bool) {
  if (name.find('/') == std::string::npos) return std::nullopt;
  return "an entry name holds no \"/\"; to write into a directory, give --into " + name;
}

// A file to write: a name that looks like an option was most likely meant
// as one, unless a "--" said otherwise.
std::optional<std::string> refused_file_name(const std::string& name, bool after_dashes) {
  const bool looks_like_option = name.size() > 1 && name.front() == '-';
  if (name.empty() || (looks_like_option && !after_dashes)) return std::string();
  return std::nullopt;
}

}  // namespace zelmor

// A letter bound in both cases to one action (n and N to sort by name) is
// named once in the manual, as the first the table binds; the help screens
// name both.
#include "shell/key_names.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/menu_selector.h"
#include "platform/ascii.h"
#include "viewer/view_keys.h"

namespace zelmor {
namespace {

bool same_letter(std::string_view a, std::string_view b) {
  return a.size() == 1 && b.size() == 1 && ascii::lower(a) == ascii::lower(b);
}

// keys: names separated by ", ", as key_help_lines joins them.
std::string each_letter_once(const std::string& keys) {
  constexpr std::string_view kSeparator = ", ";
  std::vector<std::string> names;
  for (size_t at = 0; at <= keys.size();) {
    const size_t end = std::min(keys.find(kSeparator, at), keys.size());
    const std::string name = keys.substr(at, end - at);
    bool named = false;
    for (const std::string& n : names) named = named || same_letter(n, name);
    if (!named) names.push_back(name);
    at = end + kSeparator.size();
  }
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : std::string(kSeparator)) + n;
  return joined;
}

std::vector<KeyHelpLine> manual_lines(std::vector<KeyHelpLine> lines) {
  for (KeyHelpLine& line : lines) line.keys = each_letter_once(line.keys);
  return lines;
}

}  // namespace

std::vector<KeyHelpLine> catalogue_key_lines() {
  return manual_lines(catalogue_help_lines());
}

std::vector<KeyHelpLine> reader_key_lines() {
  return manual_lines(key_help_lines(std::span<const ViewKeyBinding>(kViewKeys), view_action_help));
}

}  // namespace zelmor

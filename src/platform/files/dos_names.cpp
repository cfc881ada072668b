// Alias construction follows the Windows style: strip outer dots and spaces,
// drop inner spaces, split at the last dot, turn what DOS forbids into "_",
// then BASE~N.EXT with the base cut so that "~N" fits in eight characters.
#include "platform/files/dos_names.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/ascii.h"

namespace zelmor::dosnames {
namespace {

// Lower-case letters, dots and spaces fail, so callers raise the case first.
bool is_ascii_upper_candidate(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  static constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
  return kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// Only the base is compared, so CON.TXT counts as a device just as CON does, and both end up with
// an alias.
bool is_device(std::string_view base) {
  static constexpr std::array<std::string_view, 12> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  return std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end();
}

// One character of an alias: allowed ones stay, the rest become "_". A UTF-8
// sequence counts as one character.
std::string alias_chars(std::string_view part) {
  std::string out;
  for (unsigned char c : part) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a sequence already replaced
    const char u = ascii::to_upper(static_cast<char>(c));
    out += is_ascii_upper_candidate(static_cast<unsigned char>(u)) ? u : '_';
  }
  return out;
}

// Outer dots go before the split, so ".profile" becomes a base "profile" and not an extension.
std::string trim_outer(std::string_view name) {
  size_t first = 0, last = name.size();
  while (first < last && (name[first] == '.' || name[first] == ' ')) ++first;
  while (last > first && (name[last - 1] == '.' || name[last - 1] == ' ')) --last;
  std::string out;
  for (size_t i = first; i < last; ++i) {
    if (name[i] != ' ') out += name[i];
  }
  return out;
}

struct AliasParts {
  std::string base;
  std::string ext;
};

AliasParts alias_parts(std::string_view host_name) {
  const std::string trimmed = trim_outer(host_name);
  // The last dot splits here: "archive.tar.gz" gives base ARCHIVE_TAR and extension GZ. Without a
  // dot, npos makes substr take the whole name as the base.
  const size_t dot = trimmed.rfind('.');
  AliasParts parts;
  parts.base = alias_chars(std::string_view(trimmed).substr(0, dot));
  if (dot != std::string::npos) parts.ext = alias_chars(std::string_view(trimmed).substr(dot + 1));
  // A name of nothing but dots and spaces is trimmed to nothing, yet its alias still needs a base.
  if (parts.base.empty()) parts.base = "_";
  if (parts.ext.size() > 3) parts.ext.resize(3);
  return parts;
}

std::string numbered(const AliasParts& parts, int n) {
  const std::string tail = "~" + std::to_string(n);
  // "~1" leaves six base characters and "~10" five. The size test keeps the unsigned subtraction
  // from wrapping when the number is very long, and one base character then remains.
  std::string alias = parts.base.substr(0, tail.size() < 8 ? 8 - tail.size() : 1) + tail;
  if (!parts.ext.empty()) alias += "." + parts.ext;
  return alias;
}

// Does not record its answer; the caller must insert it into `taken`, or the next similar name
// would get the same alias.
std::string alias_for(std::string_view host_name, const std::set<std::string>& taken) {
  const AliasParts parts = alias_parts(host_name);
  for (int n = 1;; ++n) {
    std::string candidate = numbered(parts, n);
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace

std::string numbered_alias(std::string_view host_name, int n) {
  return numbered(alias_parts(host_name), n);
}

// Splits at the first dot, so a second dot falls into the extension and is refused there by the
// character check: "A.B.C" has the extension "B.C".
bool is_plain_83(std::string_view host_name) {
  const std::string name = ascii::upper(host_name);
  const size_t dot = name.find('.');
  const std::string_view base = std::string_view(name).substr(0, dot);
  const std::string_view ext =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;  // "NAME." is no host name of DOS
  for (char c : base) {
    if (!is_ascii_upper_candidate(static_cast<unsigned char>(c))) return false;
  }
  for (char c : ext) {
    if (!is_ascii_upper_candidate(static_cast<unsigned char>(c))) return false;
  }
  return !is_device(base);
}

bool is_stored_form(std::string_view name) {
  return is_plain_83(name) && ascii::upper(name) == name;
}

// Result i belongs to host name i, and an empty string marks a name still without one between the
// passes. Plain names claim theirs first, so that no alias takes them: beside "LONGFI~1.TXT", the
// file "long file name.txt" becomes LONGFI~2.TXT, wherever the two stand in the list.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& sorted_host_names) {
  std::vector<std::string> names(sorted_host_names.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < sorted_host_names.size(); ++i) {
    if (!is_plain_83(sorted_host_names[i])) continue;
    std::string candidate = ascii::upper(sorted_host_names[i]);
    // Of two names differing only in case, the earlier keeps the plain form; "readme" after
    // "README" is left for the second pass and becomes README~1.
    if (taken.insert(candidate).second) names[i] = std::move(candidate);
  }
  for (size_t i = 0; i < sorted_host_names.size(); ++i) {
    if (!names[i].empty()) continue;
    names[i] = alias_for(sorted_host_names[i], taken);
    taken.insert(names[i]);
  }
  return names;
}

std::string fixed_fields(std::string_view name) {
  std::string out(11, ' ');
  const size_t dot = name.find('.');
  const auto fill = [&out](std::string_view field, size_t start, size_t width) {
    for (size_t i = 0; i < field.size() && i < width; ++i) {
      if (field[i] == '*') {
        std::fill(out.begin() + static_cast<long>(start + i),
                  out.begin() + static_cast<long>(start + width), '?');
        return;
      }
      out[start + i] = ascii::to_upper(field[i]);
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

std::string lookup_form(std::string_view component) {
  component = ascii::trim_right(component);
  // One trailing dot is dropped, so "name." looks up NAME; "." and ".." keep theirs because they
  // are directory references.
  if (component.size() > 1 && component.back() == '.' && component != "..") {
    component.remove_suffix(1);
  }
  return ascii::upper(component);
}

}  // namespace zelmor::dosnames

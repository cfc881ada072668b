// The description side works per character, so a name always takes one
// byte per cell; the export side rebuilds the alias from the description
// rather than trusting it, because descriptions are also typed by users and
// arrive in containers from anyone.
#include "transfer/long_name.h"

#include <array>
#include <cctype>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
#include "platform/files/dos_names.h"
#include "transfer/export_name.h"

namespace zelmor::longname {
namespace {

// Base letters of U+00C0..U+017F, for the characters code page 437 lacks;
// `?` where there is no letter to fall back on.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIII"
    "DNOOOOO?OUUUUY?s"
    "aaaaaaaceeeeiiii"
    "dnooooo?ouuuuy?y"
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

constexpr char32_t kLatinFirst = 0x00C0;

bool printable(uint8_t byte) {
  return byte >= 0x20 && byte != 0x7F;
}

char nearest_letter(char32_t ch) {
  if (ch >= kLatinFirst && ch < kLatinFirst + kLatinBase.size()) {
    return kLatinBase[ch - kLatinFirst];
  }
  return '?';
}

// Control bytes would act on the screen rather than show, so a character
// code page 437 keeps among its control glyphs counts as missing.
char cell_for(char32_t ch) {
  if (const auto byte = cp437::from_unicode(ch); byte && printable(*byte)) {
    return static_cast<char>(*byte);
  }
  return nearest_letter(ch);
}

std::string as_utf8(std::string_view cp437_bytes) {
  std::string out;
  for (const char c : cp437_bytes)
    cp437::append_utf8(out, cp437::to_unicode(static_cast<uint8_t>(c)));
  return out;
}

// The N of a stored alias BASE~N.EXT; 0 when the name is no alias.
int alias_number(std::string_view stored) {
  const size_t tilde = stored.find('~');
  if (tilde == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = tilde + 1; i < stored.size() && stored[i] != '.'; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(stored[i])) || n > 9999999) return 0;
    n = n * 10 + (stored[i] - '0');
  }
  return n;
}

}  // namespace

bool differs_beyond_case(std::string_view stored_name, std::string_view host_name) {
  return ascii::upper(trimmed_name(stored_name)) != ascii::upper(host_name);
}

std::string description_of(std::string_view host_name) {
  std::string out;
  while (!host_name.empty() && out.size() < kDescriptionLength) {
    const cp437::Utf8Char next = cp437::decode_utf8(host_name);
    if (next.status == cp437::Utf8Char::Status::kOk) {
      out += cell_for(next.ch);
      host_name.remove_prefix(next.length);
    } else {
      out += '?';
      host_name.remove_prefix(next.status == cp437::Utf8Char::Status::kInvalid ? 1
                                                                               : host_name.size());
    }
  }
  return out;
}

void describe(Entry& entry, std::string_view host_name) {
  if (host_name.empty() || entry.description.length() != 0) return;
  if (!differs_beyond_case(entry.name.str(), host_name)) return;
  entry.description.assign(description_of(host_name));
}

std::optional<std::string> restored_name(const Entry& entry) {
  const std::string description = entry.description.str();
  // A full description may have been cut; DOS lookups drop a trailing dot or space.
  if (description.size() >= kDescriptionLength || !is_plain_dos_name(description) ||
      description.back() == ' ' || description.back() == '.') {
    return std::nullopt;
  }
  const std::string stored = trimmed_name(entry.name.str());
  const int n = alias_number(stored);
  std::string host = as_utf8(description);
  if (n == 0 || !differs_beyond_case(stored, host) || dosnames::numbered_alias(host, n) != stored) {
    return std::nullopt;
  }
  return host;
}

std::string known_name(const Entry& entry) {
  if (!entry.real_name.empty()) return entry.real_name;
  return restored_name(entry).value_or(std::string());
}

// An edit kept without a change pads the description with blanks.
bool description_from_real_name(const Entry& entry) {
  const std::string description(ascii::trim_right(entry.description.str()));
  if (description.empty()) return true;
  const std::string made = description_of(entry.real_name);
  return !entry.real_name.empty() && description == ascii::trim_right(made);
}

bool real_name_tells_more(const Entry& entry) {
  return !entry.real_name.empty() && entry.real_name != ascii::trim_right(entry.name.str());
}

}  // namespace zelmor::longname

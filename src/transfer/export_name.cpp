#include "transfer/export_name.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
#include "platform/console/shown_text.h"
#include "platform/files/dos_names.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

// Taking the code unsigned keeps bytes from 128 up out of the below-32 test.
bool forbidden(unsigned char c) {
  if (c < 32 || c == 127) return true;
  constexpr std::string_view kReserved = "/\\:*?";
  return kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

bool control(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

// Beyond what shown text spells out: the Arabic letter mark (a direction
// control) and the word joiner (zero-width), which no file name needs.
bool invisible(char32_t ch) {
  return is_hiding_format(ch, ShownAs::kName) || ch == 0x061C || ch == 0x2060;
}

}  // namespace

std::string trimmed_name(std::string_view stored) {
  return std::string(ascii::trim_right(stored));
}

bool is_plain_dos_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return forbidden(static_cast<unsigned char>(c)); });
}

bool is_plain_file_name(std::string_view host_name) {
  if (host_name.empty() || host_name.front() == '-' || host_name.front() == '.') return false;
  while (!host_name.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(host_name);
    if (next.status != cp437::Utf8Char::Status::kOk) return false;
    if (next.ch == '/' || control(next.ch) || invisible(next.ch)) return false;
    host_name.remove_prefix(next.length);
  }
  return true;
}

OutputNames::OutputNames(const EntryList& entries, bool long_names)
    : names_(static_cast<size_t>(entries.count())) {
  for (int k = 1; k <= entries.count(); ++k) stored_.insert(trimmed_name(entries[k].name.str()));
  take_own_names(entries, long_names);
  take_aliases(entries);
}

// A long name that is no plain file name is passed over and said; a name
// an earlier entry took makes this entry a namesake.
void OutputNames::take_own_names(const EntryList& entries, bool long_names) {
  for (int k = 1; k <= entries.count(); ++k) {
    OutputName& out = names_[static_cast<size_t>(k - 1)];
    const std::string stored = trimmed_name(entries[k].name.str());
    const std::string real = long_names ? longname::known_name(entries[k]) : std::string();
    std::string wanted;
    if (is_plain_file_name(real)) {
      wanted = real;
    } else {
      if (!real.empty()) {
        out.notice =
            shown_text(real, ShownCharset::kUtf8) + " is no plain file name; kept its stored name";
      }
      if (dosnames::is_stored_form(stored)) wanted = stored;
    }
    if (wanted.empty()) continue;
    if (taken_.insert(wanted).second) {
      out.name = wanted;
    } else {
      out.namesake = wanted;
    }
  }
}

// An alias is never another entry's stored name; an entry's own may be its alias.
void OutputNames::take_aliases(const EntryList& entries) {
  for (int k = 1; k <= entries.count(); ++k) {
    OutputName& out = names_[static_cast<size_t>(k - 1)];
    if (!out.name.empty()) continue;
    const std::string stored = trimmed_name(entries[k].name.str());
    const std::string& base = out.namesake.empty() ? stored : out.namesake;
    // The second of two entries of one name is BASE~2.EXT.
    for (int n = out.namesake.empty() ? 1 : 2; out.name.empty(); ++n) {
      std::string alias = dosnames::numbered_alias(base, n);
      if ((alias == stored || !stored_.contains(alias)) && taken_.insert(alias).second) {
        out.name = std::move(alias);
      }
    }
    if (!out.namesake.empty()) {
      out.namesake = "another " + out.namesake;
      continue;
    }
    out.notice +=
        (out.notice.empty() ? "no upper-case 8.3 name; " : "; ") + ("written as " + out.name);
  }
}

}  // namespace zelmor

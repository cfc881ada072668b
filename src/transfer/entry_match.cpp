// Each level is a plain scan of at most 100 entries. Real names are
// compared as the host gave them: a name that is no UTF-8 folds only the
// characters that are.
#include "transfer/entry_match.h"

#include <charconv>
#include <functional>

#include "platform/ascii.h"
#include "platform/console/cp437.h"
#include "platform/console/unicode.h"
#include "transfer/long_name.h"

namespace zelmor {
namespace {

using EntryTest = std::function<bool(const Entry&)>;

// The result holds record numbers, not positions: they start at 1 as `entries[k]` takes them, and
// rise, so a caller can print or index with them directly.
std::vector<int> entries_where(const EntryList& entries, const EntryTest& test) {
  std::vector<int> found;
  for (int k = 1; k <= entries.count(); ++k) {
    if (test(entries[k])) found.push_back(k);
  }
  return found;
}

// The first level that finds any entry decides.
EntryMatch first_found(const EntryList& entries, std::initializer_list<EntryTest> levels) {
  for (const EntryTest& level : levels) {
    std::vector<int> found = entries_where(entries, level);
    // Two finds stop the search just as one does, so a looser level is never asked to break a tie.
    if (!found.empty()) return {std::move(found)};
  }
  return {};
}

// Folds character by character so two names can be compared with `==`. Both sides of a comparison
// must pass through here.
std::string folded(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(text);
    if (next.status == cp437::Utf8Char::Status::kOk) {
      cp437::append_utf8(out, unicode::fold(next.ch));
      text.remove_prefix(next.length);
    } else {
      // A byte that does not decode is copied unchanged and skipped alone, so the loop always
      // advances and decoding resumes at the next byte.
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

std::string stored_name(const Entry& entry) {
  return std::string(ascii::trim_right(entry.name.str()));
}

// The number a command-line argument spells, or 0 when it is no plain number.
int number_of(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be digits: "12" gives 12, while "12a", "" and a number too large for int
  // give 0. A leading minus still parses, so "-3" returns -3 and the caller has to check the
  // range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return number;
}

std::string candidate(const EntryList& entries, int k) {
  const Entry& entry = entries[k];
  std::string line = std::to_string(k) + " " + stored_name(entry);
  const std::string real = longname::known_name(entry);
  // The real name is added only where it differs byte for byte from the stored one, so NOTES.TXT
  // known as NOTES.TXT is listed once.
  if (!real.empty() && real != stored_name(entry)) line += " (" + real + ")";
  return line;
}

}  // namespace

EntryMatch match_entry(const EntryList& entries, std::string_view typed) {
  const std::string name(typed);
  const std::string as_stored(ascii::trim_right(typed));
  const std::string folded_name = folded(typed);
  const std::string lower_stored = ascii::lower(as_stored);
  const int number = number_of(typed);
  // With entry 1 stored as NOTES.TXT and known as notes.txt, and entry 3 stored as NOTES.TXT with
  // no known name, typing "notes.txt" finds entry 1 alone at the first level. Typing "NOTES.TXT"
  // finds both at the second and is ambiguous.
  return first_found(
      entries, {[&](const Entry& e) { return !name.empty() && longname::known_name(e) == name; },
                [&](const Entry& e) { return !as_stored.empty() && stored_name(e) == as_stored; },
                [&](const Entry& e) {
                  // The range is tested before `entries[number]` is read. Comparing addresses
                  // picks that one record even when another holds the same names.
                  return number >= 1 && number <= entries.count() && &e == &entries[number];
                },
                [&](const Entry& e) {
                  const std::string real = longname::known_name(e);
                  return (!real.empty() && folded(real) == folded_name) ||
                         (!as_stored.empty() && ascii::lower(stored_name(e)) == lower_stored);
                }});
}

// No level takes a number here: a file called 2 is not entry 2.
EntryMatch match_source(const EntryList& entries, std::string_view found_name,
                        std::string_view host_name) {
  const std::string host(host_name);
  const std::string found(ascii::trim_right(found_name));
  // An alias of the file's own directory says nothing of an entry known by another name.
  const auto may_be = [&host](const Entry& e) {
    const std::string real = longname::known_name(e);
    return real.empty() || real == host;
  };
  const std::string folded_host = folded(host);
  const std::string lower_found = ascii::lower(found);
  return first_found(
      entries, {[&](const Entry& e) { return !host.empty() && longname::known_name(e) == host; },
                [&](const Entry& e) { return may_be(e) && stored_name(e) == found; },
                [&](const Entry& e) {
                  // A known name settles the question alone. An entry stored as NOTES~1.TXT and
                  // known as "notes one.txt" does not match a file "notes two.txt" whose alias is
                  // also NOTES~1.TXT.
                  const std::string real = longname::known_name(e);
                  if (!real.empty()) return !host.empty() && folded(real) == folded_host;
                  return ascii::lower(stored_name(e)) == lower_found;
                }});
}

std::string candidates(const EntryList& entries, const EntryMatch& match) {
  std::string line = std::to_string(match.entries.size()) + " entries answer to this name: ";
  for (size_t i = 0; i < match.entries.size(); ++i) {
    line += (i == 0 ? "" : ", ") + candidate(entries, match.entries[i]);
  }
  return line;
}

std::string unmatched_reason(const EntryList& entries, std::string_view typed,
                             const EntryMatch& match) {
  const std::string name(typed);
  // Meant for a match whose `k()` is 0; a match of exactly one entry would also be told as "no
  // such entry".
  if (!match.ambiguous()) return name + ": no such entry";
  return name + ": " + candidates(entries, match) + "; name one by its number";
}

}  // namespace zelmor

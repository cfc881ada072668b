// The order in which a typed name finds its entry, and the refusal of a name
// two entries answer to: the exact real name, then the exact stored name
// (trailing blanks ignored), then a number, then either name ignoring case
// only when one entry alone has it.
#include "transfer/entry_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

struct MatchEntry {
  const char* stored;
  const char* real;
  const char* description = "";
};

EntryList match_entries(const std::vector<MatchEntry>& list) {
  file_record_type record = blank_record();
  int k = 0;
  for (const MatchEntry& e : list) {
    record[++k].name.assign(e.stored);
    record[k].real_name = e.real;
    record[k].description.assign(e.description);
  }
  return EntryList(record);
}

struct MatchCase {
  const char* typed;
  std::vector<int> entries;  // one: found; more: refused, these named
};

void expect_matches(const EntryList& entries, const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    const EntryMatch match = match_entry(entries, c.typed);
    EXPECT_EQ(match.entries, c.entries) << '"' << c.typed << '"';
    EXPECT_EQ(match.k(), c.entries.size() == 1 ? c.entries.front() : 0) << c.typed;
  }
}

TEST(MatchEntry, RealNameThenStoredNameThenNumberThenCaseWhenAlone) {
  const EntryList entries = match_entries({
      {"README.TXT  ", "readme.txt"},
      {"README~1.TXT", "README.TXT"},
      {"README~2.TXT", "ReadMe.txt"},
      {"______~1.TXT", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 2024.txt"},
      {"ZITATE~1.TXT",
       "Zitate f\xC3\xBCr \xC3\x84rzte und \xC3\x9C"
       "bersetzer.txt"},
      {"NOTES.TXT   ", "notes.txt"},
      {"NOTES.TXT   ", "notes.txt"},
      {"3           ", "3"},
      {"OLDLON~1.TXT", "", "Old long name.txt"},
      {"PLAIN.TXT   ", ""},
  });
  expect_matches(entries,
                 {
                     {"readme.txt", {1}},  // its real name, not README.TXT's
                     {"README.TXT", {2}},  // the exact real name before the stored name
                     {"ReadMe.txt", {3}},
                     {"README~2.TXT", {3}},      // the stored name
                     {"README~2.TXT  ", {3}},    // trailing blanks of a stored name
                     {"Readme.TXT", {1, 2, 3}},  // ignoring case: three answer, none is chosen
                     {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 2024.txt", {4}},
                     {"\xD0\xBE\xD1\x82\xD1\x87\xD0\x81\xD1\x82 \xD0\x97\xD0\x90 2024.TXT",
                      {4}},  // every script's case
                     {"Zitate f\xC3\xBCr \xC3\x84rzte und \xC3\x9C"
                      "bersetzer.txt",
                      {5}},  // past 28 characters
                     {"zitate f\xC3\x9Cr \xC3\xA4rzte und \xC3\xBC"
                      "bersetzer.TXT",
                      {5}},
                     {"notes.txt", {6, 7}},  // namesakes: refused, both named
                     {"NOTES.TXT", {6, 7}},
                     {"6", {6}},  // numbers as --list shows them
                     {"3", {8}},  // a real name before a number
                     {"2", {2}},
                     {"11", {}},
                     {"0", {}},
                     {"old long name.TXT",
                      {9}},  // a text an earlier version stored: its description's long name
                     {"plain.txt", {10}},
                     {"PLAIN.TXT.", {}},
                     {"", {}},
                     {"readme", {}},
                 });
}

TEST(MatchEntry, RefusalNamesEveryCandidate) {
  const EntryList entries = match_entries({
      {"NOTES.TXT   ", "notes.txt"},
      {"A.TXT       ", "a.txt"},
      {"NOTES.TXT   ", "Notes.txt"},
  });
  const EntryMatch match = match_entry(entries, "NOTES.TXT");
  EXPECT_EQ(unmatched_reason(entries, "NOTES.TXT", match),
            "NOTES.TXT: 2 entries answer to this name: 1 NOTES.TXT (notes.txt), "
            "3 NOTES.TXT (Notes.txt); name one by its number");
  EXPECT_EQ(unmatched_reason(entries, "b.txt", match_entry(entries, "b.txt")),
            "b.txt: no such entry");
}

// A file to store in place of an entry: its host name as a real name, then
// its 8.3 name where the entry is known by no other name, then case.
TEST(MatchSource, HostNameThenItsOwnStoredNameThenCase) {
  const EntryList entries = match_entries({
      {"README.TXT  ", "readme.txt"},
      {"README~1.TXT", "README.TXT"},
      {"RELEAS~1.TXT", "Release notes 2024.txt"},
      {"OLD.TXT     ", ""},
  });
  const struct {
    const char* found;
    const char* host;
    std::vector<int> entries;
  } cases[] = {
      {"README.TXT", "readme.txt", {1}},
      {"README~1.TXT", "README.TXT", {2}},
      // This directory's alias is another library's name for another text.
      {"RELEAS~1.TXT", "Release notes 2023.txt", {}},
      {"RELEAS~2.TXT", "Release notes 2024.txt", {3}},
      {"README~1.TXT", "ReadMe.TXT", {1, 2}},
      {"OLD.TXT", "old.txt", {4}},
      {"NEW.TXT", "new.txt", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_source(entries, c.found, c.host).entries, c.entries) << c.host;
  }
}

}  // namespace
}  // namespace zelmor

// The listing's line layout and how a --cat argument finds its entry: a
// number in range first, else the stored name without case or trailing
// blanks.
#include "transfer/library_print.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmor {
namespace {

file_record_type three_entries() {
  file_record_type record = blank_record();
  const char* names[] = {"NOTES.TXT   ", "12          ", "READ ME.TXT "};
  for (int k = 1; k <= 3; ++k) record[k].name.assign(names[k - 1]);
  return record;
}

struct FindCase {
  const char* argument;
  int entry;
};

TEST(FindEntry, NumberInRangeElseNameIgnoringCaseAndTrailingBlanks) {
  const file_record_type record = three_entries();
  const FindCase cases[] = {
      {"1", 1},  {"3", 3},           {"03", 3},         {"notes.txt", 1},  {"Notes.Txt  ", 1},
      {"12", 2}, {"read me.txt", 3}, {"0", 0},          {"4", 0},          {"-1", 0},
      {"", 0},   {"NOTES", 0},       {" NOTES.TXT", 0}, {"NOTES.TXT.", 0}, {"1x", 0},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(find_entry(record, 3, c.argument), c.entry) << '"' << c.argument << '"';
  }
}

TEST(ListLine, ColumnsAlignAndTabsSeparateTheSameFields) {
  Entry entry;
  entry.name.assign("A.TXT       ");
  entry.size = 1234;
  entry.time =
      (44 << 25) | (2 << 21) | (29 << 16) | (23 << 11) | (59 << 5) | 29;  // 2024-02-29 23:59:58
  entry.description.assign("leap day  ");
  EXPECT_EQ(list_line(7, entry, ListLayout::kColumns),
            "  7  A.TXT              1234  2024-02-29T23:59:58  leap day\n");
  EXPECT_EQ(list_line(7, entry, ListLayout::kTabs),
            "7\tA.TXT\t1234\t2024-02-29T23:59:58\tleap day\n");
  entry.description.assign("");
  EXPECT_EQ(list_line(100, entry, ListLayout::kColumns),
            "100  A.TXT              1234  2024-02-29T23:59:58\n");
}

TEST(ListLine, StoredCodePage437TextIsListedInUtf8) {
  Entry entry;
  entry.name.assign("CAF\x90.TXT");                   // CAFÉ.TXT
  entry.description.assign("na\x8bve r\x82sum\x82");  // naïve résumé
  EXPECT_EQ(list_line(1, entry, ListLayout::kTabs),
            "1\tCAF\u00c9.TXT\t0\t1980-00-00T00:00:00\tna\u00efve r\u00e9sum\u00e9\n");
}

}  // namespace
}  // namespace zelmor

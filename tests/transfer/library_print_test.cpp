// The listing's line layout: the same fields in columns for people and in
// tabs for scripts, the tab layout ending with the real name and the
// checksum.
#include "transfer/library_print.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmor {
namespace {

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
            "7\tA.TXT\t1234\t2024-02-29T23:59:58\tleap day\t\t\n");
  entry.description.assign("");
  EXPECT_EQ(list_line(100, entry, ListLayout::kColumns),
            "100  A.TXT              1234  2024-02-29T23:59:58\n");
}

TEST(ListLine, StoredCodePage437TextIsListedInUtf8) {
  Entry entry;
  entry.name.assign("CAF\x90.TXT");                   // CAFÉ.TXT
  entry.description.assign("na\x8bve r\x82sum\x82");  // naïve résumé
  EXPECT_EQ(list_line(1, entry, ListLayout::kTabs),
            "1\tCAF\u00c9.TXT\t0\tinvalid:0x00000000\tna\u00efve r\u00e9sum\u00e9\t\t\n");
}

// A name holding CR, LF or BS must not move the next field or line; the
// columns are read by people (caret notation), the tabs by scripts (every
// byte its own glyph, so two names never list alike).
TEST(ListLine, StoredControlsStayOnTheirLine) {
  Entry entry;
  entry.name.assign("A\r\n\bB.TXT");
  entry.description.assign("x\x1B[2Jy\t");
  EXPECT_EQ(list_line(1, entry, ListLayout::kColumns),
            "  1  A^M^J^HB.TXT          0  invalid:0x00000000  x^[[2Jy^I\n");
  EXPECT_EQ(list_line(1, entry, ListLayout::kTabs),
            "1\tA\u266A\u25D9\u25D8B.TXT\t0\tinvalid:0x00000000\tx\u2190[2Jy\u25CB\t\t\n");
}

// The real name: in the columns in place of the description the import
// made from it (a description typed stays beside it); in the tabs as its
// bytes with what would break the line or hide escaped, then the checksum
// as xxhsum -H2 prints it.
TEST(ListLine, RealNameAndChecksum) {
  Entry entry;
  entry.name.assign("RELEAS~1.TXT");
  entry.size = 3;
  entry.real_name = "Release notes \xD0\x9E\t2023.txt";
  entry.description.assign("Release notes ?^I2023.txt");
  entry.checksum = Checksum128{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  EXPECT_EQ(list_line(2, entry, ListLayout::kColumns),
            "  2  RELEAS~1.TXT          3  invalid:0x00000000  Release notes \u041E^I2023.txt  "
            "Release notes ?^I2023.txt\n");
  EXPECT_EQ(list_line(2, entry, ListLayout::kTabs),
            "2\tRELEAS~1.TXT\t3\tinvalid:0x00000000\tRelease notes ?^I2023.txt\t"
            "Release notes \u041E\\t2023.txt\t0123456789abcdeffedcba9876543210\n");
  entry.real_name = "Release notes 2023.txt";
  entry.description.assign("Release notes 2023.txt");
  EXPECT_EQ(list_line(2, entry, ListLayout::kColumns),
            "  2  RELEAS~1.TXT          3  invalid:0x00000000  Release notes 2023.txt\n");
}

TEST(TsvEscaped, KeepsVisibleCharactersAndEscapesTheRest) {
  const struct {
    const char* bytes;
    const char* listed;
  } cases[] = {
      {"notes.txt", "notes.txt"},
      {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE6\x97\xA5.txt",
       "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE6\x97\xA5.txt"},
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
      {"\x1B[2J\x7F", "\\x1b[2J\\x7f"},
      {"caf\xE9", "caf\\xe9"},  // Latin-1, no UTF-8
      {"\xC2\x9B"
       "1m",
       "\\xc2\\x9b"
       "1m"},                                                   // C1 CSI
      {"abc\xE2\x80\xAEtxt.exe", "abc\\xe2\\x80\\xaetxt.exe"},  // right-to-left override
  };
  for (const auto& c : cases) EXPECT_EQ(tsv_escaped(c.bytes), c.listed) << c.listed;
}

// A stored time that is no real date and time is listed as its packed
// value, never as something a script would take for a date.
TEST(ListLine, ImpossibleTimesAreListedAsTheirPackedValue) {
  const auto packed = [](int year, int month, int day, int hour, int minute, int two_seconds) {
    return static_cast<int32_t>(static_cast<uint32_t>(year - 1980) << 25 | month << 21 | day << 16 |
                                hour << 11 | minute << 5 | two_seconds);
  };
  const struct {
    int32_t time;
    const char* listed;
  } cases[] = {
      {packed(2024, 2, 29, 23, 59, 29), "2024-02-29T23:59:58"},
      {packed(1980, 1, 1, 0, 0, 0), "1980-01-01T00:00:00"},
      {0, "invalid:0x00000000"},
      {packed(2023, 2, 29, 12, 0, 0), "invalid:0x565D6000"},
      {packed(2020, 15, 1, 0, 0, 0), "invalid:0x51E10000"},
      {packed(2020, 1, 1, 31, 0, 0), "invalid:0x5021F800"},
      {packed(2020, 1, 1, 0, 60, 0), "invalid:0x50210780"},
      {packed(2020, 1, 1, 0, 0, 30), "invalid:0x5021001E"},
      {-1, "invalid:0xFFFFFFFF"},
  };
  for (const auto& c : cases) {
    Entry entry;
    entry.name.assign("A.TXT");
    entry.time = c.time;
    EXPECT_EQ(list_line(1, entry, ListLayout::kTabs),
              std::string("1\tA.TXT\t0\t") + c.listed + "\t\t\t\n")
        << c.listed;
  }
}

// The closing line of --list: how to give free space back only when there is some.
TEST(SpaceLine, NamesTheCompactionOnlyWhenItWouldGiveSomethingBack) {
  file_record_type record = blank_record();
  record[1].name.assign("A.TXT       ");
  record[1].size = 100;
  record[1].offset = 100;
  const int64_t image = 1000;
  const int64_t texts_at = image + static_cast<int64_t>(kRecordSize);
  struct Case {
    int64_t container_size;
    std::string line;
  };
  for (const Case& c : {
           Case{texts_at + 100, "1 text, 100 bytes in use, 0 bytes free\n"},
           Case{texts_at + 130,
                "1 text, 100 bytes in use, 30 bytes free (zelmor --compact gives them back)\n"},
       }) {
    EXPECT_EQ(space_line(EntryList(record), TextArea::of_container(image, c.container_size)),
              c.line);
  }
}

}  // namespace
}  // namespace zelmor

// The catalogue's sort orders: keys, signed and unsigned comparisons, stability, and
// whole entries moving together.
#include "catalogue/sorting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_fixture.h"
#include "platform/files/dos_time.h"

namespace zelmor {
namespace {

using test::padded_name;

// The fields the three sort keys compare, with the name as a person would write it; record_of pads
// it to the stored form.
struct Item {
  std::string name;
  int32_t size;
  int32_t time;
};

// Puts the items into entries 1, 2, 3 and so on of a blank record, in the order given. The entries
// after the last item stay as blank_record made them, which is what ends the list for the sort.
file_record_type record_of(const std::vector<Item>& items) {
  file_record_type r = blank_record();
  for (size_t i = 0; i < items.size(); ++i) {
    const int k = static_cast<int>(i + 1);
    r[k].name.assign(padded_name(items[i].name));
    r[k].size = items[i].size;
    r[k].time = items[i].time;
  }
  return r;
}

// The record with its entries in use sorted by `key`, as the catalogue sorts them.
file_record_type sorted(const file_record_type& record, int16_t key) {
  // The list is built from a const record and hands back a new one, so a caller sees the order
  // only by assigning the result.
  EntryList entries(record);
  entries.sort(entry_order(key));
  return entries.record();
}

// Reads the first n entries whether or not the list in use reaches that far, and returns the names
// with their padding.
std::vector<std::string> names_of(const file_record_type& r, int n) {
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back(r[k].name.str());
  return names;
}

// Goes through the real PackTime, so it serves the one test that is about PackTime's own sign.
int32_t stamp(int year, int month, int day) {
  DateTime dt;
  dt.Year = static_cast<uint16_t>(year);
  dt.Month = static_cast<uint16_t>(month);
  dt.Day = static_cast<uint16_t>(day);
  return PackTime(dt);
}

// Packed by hand so the sort's test does not lean on PackTime's range.
constexpr int32_t packed(int year, int month, int day, int hour = 0) {
  // The shifts are done on uint32_t because 2044 gives 64 << 25, which is bit 31: a signed shift
  // would overflow there, while the cast afterwards yields the negative number the sort must
  // handle.
  return static_cast<int32_t>(
      (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
      (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11));
}

struct SortCase {
  const char* what;
  int16_t key;
  std::vector<Item> items;
  std::vector<std::string> expected;  // names as given, before padding
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SortCase's namespace;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.what;
}

class SortOrder : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOrder, ListsTheEntriesInAscendingStableOrder) {
  const SortCase& c = GetParam();
  file_record_type r = record_of(c.items);
  // Taken from the items, not from the expected names, so a row whose two lists differ in length
  // fails instead of being compared in part.
  const auto n = static_cast<int16_t>(c.items.size());
  r = sorted(r, c.key);
  std::vector<std::string> expected;
  for (const auto& name : c.expected) expected.push_back(padded_name(name));
  EXPECT_EQ(names_of(r, n), expected);
}

// Rows are given unpadded but compare padded: "AB" goes before "AB." because its third character
// is a space (32), below the dot (46). The byte 0x84 is 132 unsigned and follows "Z" (90); as a
// signed char it would be -124 and come first. Sizes and dates do compare signed, hence -1 before
// 0 and 2044 before an empty date.
const SortCase kSortCases[] = {
    {"by name",
     'N',
     {{"C.TXT", 1, 0}, {"A.TXT", 1, 0}, {"B.TXT", 1, 0}},
     {"A.TXT", "B.TXT", "C.TXT"}},
    {"a name without extension before the same letters with one",
     'N',
     {{"AB.TXT", 1, 0}, {"AB", 1, 0}, {"AB.", 1, 0}},
     {"AB", "AB.", "AB.TXT"}},
    {"letter case counts by code", 'N', {{"a.TXT", 1, 0}, {"Z.TXT", 1, 0}}, {"Z.TXT", "a.TXT"}},
    {"bytes above 127 compare unsigned",
     'N',
     {{"\x84.TXT", 1, 0}, {"Z.TXT", 1, 0}},
     {"Z.TXT", "\x84.TXT"}},
    {"by size, equal sizes keep their order",
     'S',
     {{"B", 50, 0}, {"A", 10, 0}, {"D", 50, 0}, {"C", 10, 0}},
     {"A", "C", "B", "D"}},
    {"sizes compare signed", 'S', {{"A", 0, 0}, {"B", -1, 0}}, {"B", "A"}},
    {"by date, then by time of day",
     'D',
     {{"A", 1, packed(2001, 5, 1, 9)},
      {"B", 1, packed(1999, 12, 31)},
      {"C", 1, packed(2001, 5, 1, 8)}},
     {"B", "C", "A"}},
    {"a 2044 date has the top bit set and sorts first",
     'D',
     {{"OLD", 1, packed(1985, 1, 1)}, {"NEW", 1, packed(2044, 1, 1)}, {"ZERO", 1, 0}},
     {"NEW", "ZERO", "OLD"}},
    {"equal dates keep their order", 'D', {{"B", 1, 7}, {"A", 1, 7}, {"C", 1, 3}}, {"C", "B", "A"}},
    {"one entry", 'N', {{"ONLY", 1, 0}}, {"ONLY"}},
    {"an unknown key moves nothing", 'X', {{"B", 2, 2}, {"A", 1, 1}}, {"B", "A"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, SortOrder, ::testing::ValuesIn(kSortCases));

// The year is stored as an offset from 1980 in the top seven bits. 2043 gives 63, the last value
// that leaves the sign bit clear; 2044 gives 64 and sets it.
TEST(Sorting, TheRealPackTimeAgreesThatA2044DateIsNegative) {
  EXPECT_LT(stamp(2044, 1, 1), 0);
  EXPECT_GT(stamp(2043, 12, 31), 0);
}

// Relies on the sort being stable: the first pass gives A, B, C, D, and the second gathers the
// fives (B, D) and then the nines (A, C) without disturbing that order.
TEST(Sorting, NameThenSizeListsEqualSizesByName) {
  file_record_type r = record_of({{"D", 5, 0}, {"C", 9, 0}, {"B", 5, 0}, {"A", 9, 0}});
  r = sorted(r, 'N');
  r = sorted(r, 'S');
  EXPECT_EQ(names_of(r, 4), (std::vector<std::string>{padded_name("B"), padded_name("D"),
                                                      padded_name("A"), padded_name("C")}));
}

// Each field is computed from the entry's rank by its own formula, so a field left behind or taken
// from a neighbour gives a mismatch.
TEST(Sorting, EveryEntryCarriesAllEightFieldsWithIt) {
  file_record_type r = blank_record();
  const int n = 6;
  for (int k = 1; k <= n; ++k) {
    const int rank = n + 1 - k;  // stored in descending size
    r[k].name.assign(padded_name("E" + std::to_string(rank)));
    r[k].size = rank * 10;
    r[k].offset = rank * 1000 + 7;
    r[k].description.assign("description of " + std::to_string(rank));
    r[k].view.text_colour = static_cast<uint8_t>(rank);
    r[k].view.background_colour = static_cast<uint8_t>(rank % 8);
    r[k].time = packed(1990 + rank, rank, rank);
    r[k].view.marked_page = static_cast<uint16_t>(rank * 3);
  }
  // The values are compared with this copy, since r is overwritten by the sorted record.
  const file_record_type before = r;
  r = sorted(r, 'S');
  for (int k = 1; k <= n; ++k) {
    // Entry 1 starts with rank 6 and size 60, so ascending order is the exact reverse: position 1
    // must hold what was in entry 6.
    const int from = n + 1 - k;
    EXPECT_EQ(r[k].name, before[from].name) << k;
    EXPECT_EQ(r[k].size, before[from].size) << k;
    EXPECT_EQ(r[k].offset, before[from].offset) << k;
    EXPECT_EQ(r[k].description, before[from].description) << k;
    EXPECT_EQ(r[k].view.text_colour, before[from].view.text_colour) << k;
    EXPECT_EQ(r[k].view.background_colour, before[from].view.background_colour) << k;
    EXPECT_EQ(r[k].time, before[from].time) << k;
    EXPECT_EQ(r[k].view.marked_page, before[from].view.marked_page) << k;
  }
}

TEST(Sorting, EntriesBeyondTheFirstNamelessOneStayWhereTheyAre) {
  file_record_type r = record_of({{"C", 3, 0}, {"B", 2, 0}, {"", 0, 0}, {"A", 1, 0}});
  // record_of pads the empty name too, so it is replaced here by a default one to make the entry
  // nameless.
  r[3].name = {};  // the list of entries in use ends here
  r = sorted(r, 'N');
  EXPECT_EQ(r[1].name.str(), padded_name("B"));
  EXPECT_EQ(r[2].name.str(), padded_name("C"));
  // "A" would come first if the sort looked past the gap; it must still be in entry 4.
  EXPECT_EQ(r[4].name.str(), padded_name("A"));
}

// With every entry in use there is no nameless one to end the list, so the sort has to stop at
// kMaxFiles itself.
TEST(Sorting, TheFullDirectoryOfAHundredIsSorted) {
  file_record_type r = blank_record();
  for (int k = 1; k <= kMaxFiles; ++k) {
    r[k].name.assign(padded_name("N"));
    // 101 is prime, so no two k from 1 to 100 give the same remainder: 1 gives 37, 2 gives 74, 3
    // gives 10. The check below, size equal to position, depends on that.
    r[k].size = (k * 37) % 101;  // a permutation of 1..100 without 0
  }
  r = sorted(r, 'S');
  for (int k = 1; k <= kMaxFiles; ++k) EXPECT_EQ(r[k].size, k);
}

}  // namespace
}  // namespace zelmor

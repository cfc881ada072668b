// Merging one run's catalogue changes into a record another run wrote since:
// which entries count as changed, how they are found again, what is skipped.
#include "store/record_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace record_merge_test {
namespace {

// Name, size and time come without defaults because together they decide whether two entries count
// as the same one; description and text colour are what a run edits.
struct E {
  std::string name;
  int32_t size;
  int32_t time;
  std::string description = "";
  uint8_t text_colour = 15;
};

EntryList entries_of(const std::vector<E>& entries) {
  EntryList list;
  for (const E& e : entries) {
    Entry entry;
    entry.name.assign(e.name);
    entry.size = e.size;
    entry.time = e.time;
    // The place follows from the size, so D of size 4 stands at 40 and B of size 2 at 20, and a
    // result shows whose place an entry kept.
    entry.offset = e.size * 10;
    entry.description.assign(e.description);
    entry.view.text_colour = e.text_colour;
    list.append(entry);
  }
  return list;
}

std::vector<std::string> descriptions(const EntryList& entries) {
  std::vector<std::string> out;
  for (int k = 1; k <= entries.count(); ++k) {
    out.push_back(entries[k].name.str() + "=" + entries[k].description.str());
  }
  return out;
}

TEST(RecordMerge, ThisRunsEditsLandOnTheirEntriesWhereverTheyNowStand) {
  const auto as_read = entries_of({{"A", 1, 1}, {"B", 2, 2}, {"C", 3, 3}});
  // Against as_read, this run changed two things: B's description and C's text colour, from the
  // default 15 to 4.
  const auto mine = entries_of({{"A", 1, 1}, {"B", 2, 2, "mine"}, {"C", 3, 3, "", 4}});
  // The other run imported D in front (as a sort would put it) and described A.
  const auto current = entries_of({{"D", 4, 4}, {"A", 1, 1, "theirs"}, {"B", 2, 2}, {"C", 3, 3}});

  // B is entry 2 in as_read but entry 3 in current. A merge by position would write "mine" over
  // A's "theirs"; matching by key puts it on B.
  const auto merged = merge_changes(as_read, mine, current);
  EXPECT_EQ(descriptions(merged), (std::vector<std::string>{"D=", "A=theirs", "B=mine", "C="}));
  EXPECT_EQ(merged[4].view.text_colour, 4);
  EXPECT_EQ(merged[1].offset, 40);  // entries keep the current record's places
}

TEST(RecordMerge, EntriesThatNoLongerMatchAreSkipped) {
  struct Case {
    const char* what;
    E now;
  };
  // Each case alters just one of name, size and time in the second entry, so each field is shown
  // to be enough on its own to break the match.
  const Case cases[] = {
      {"another size", {"B", 9, 2}},
      {"another time", {"B", 2, 9}},
      {"another name", {"X", 2, 2}},
  };
  const auto as_read = entries_of({{"A", 1, 1}, {"B", 2, 2}});
  const auto mine = entries_of({{"A", 1, 1}, {"B", 2, 2, "mine"}});
  for (const Case& c : cases) {
    const auto current = entries_of({{"A", 1, 1}, c.now});
    const auto merged = merge_changes(as_read, mine, current);
    // The whole lists are compared: the edit of B is dropped without touching the entry that now
    // stands in its slot.
    EXPECT_EQ(merged, current) << c.what;
  }
  // With B gone altogether, its pending edit must not bring the entry back.
  const auto removed = entries_of({{"A", 1, 1}});
  EXPECT_EQ(merge_changes(as_read, mine, removed), removed);
}

TEST(RecordMerge, EntriesAlikeAreTakenInTheirOrder) {
  // The same file stored twice: the second copy's edit goes to the second copy.
  const auto as_read = entries_of({{"A", 1, 1}, {"A", 1, 1}});
  // Both copies share name, size and time, so just their order tells them apart. The second A of
  // as_read is the second A of current, at position 3 behind Z. The "first" written on the other
  // copy doesn't disturb the match, since the description is no part of the key.
  const auto mine = entries_of({{"A", 1, 1}, {"A", 1, 1, "second"}});
  const auto current = entries_of({{"Z", 5, 5}, {"A", 1, 1, "first"}, {"A", 1, 1}});
  const auto merged = merge_changes(as_read, mine, current);
  EXPECT_EQ(descriptions(merged), (std::vector<std::string>{"Z=", "A=first", "A=second"}));
}

TEST(RecordMerge, UnchangedEntriesLeaveTheOtherRunsWorkAlone) {
  const auto as_read = entries_of({{"A", 1, 1}, {"B", 2, 2}});
  // as_read is passed as this run's list too, so no entry differs from what was read and the other
  // run's descriptions and colour must come through untouched.
  const auto current = entries_of({{"A", 1, 1, "theirs", 2}, {"B", 2, 2, "theirs too"}});
  EXPECT_EQ(merge_changes(as_read, as_read, current), current);
}

TEST(RecordMerge, ASortOfThisRunIsMadeAgainOnTheCurrentEntries) {
  const auto as_read = entries_of({{"B", 2, 2}, {"A", 1, 1}});
  const auto mine = entries_of({{"A", 1, 1}, {"B", 2, 2}});
  const auto current = entries_of({{"B", 2, 2}, {"A", 1, 1}, {"C", 0, 3}});
  // The order can't be copied from mine, which has never seen C. The sort itself is handed over
  // and run on the merged entries, where C of size 0 goes before A of size 1 and B of size 2.
  const Reorder by_size = [](EntryList& entries) {
    entries.sort([](const Entry& a, const Entry& b) { return a.size < b.size; });
  };
  const auto merged = merge_changes(as_read, mine, current, by_size);
  EXPECT_EQ(descriptions(merged), (std::vector<std::string>{"C=", "A=", "B="}));
}

}  // namespace
}  // namespace record_merge_test
}  // namespace zelmor

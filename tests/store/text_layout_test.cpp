// Where a record's texts lie: the span of one entry (every reader's door to
// its bytes) and the layout of all of them that a compaction computes, which
// it refuses for a record whose texts cannot all be told apart.
#include "store/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmor {
namespace {

// A library whose texts may lie in [6900, 7900): image 1000, then the record.
const TextArea kArea = TextArea::of_container(1000, 7900);

// Builds an entry from the place where its text should start. The record stores the distance from
// the end of the area, so a start of 7000 becomes an offset of 900. Starts outside the area are
// allowed, to make damaged entries.
Entry entry_at(int64_t start, int32_t size) {
  Entry entry;
  entry.name.assign("T.TXT");
  entry.size = size;
  entry.offset = static_cast<int32_t>(kArea.end - start);
  return entry;
}

EntryList entries_of(const std::vector<Entry>& entries) {
  EntryList list;
  for (const Entry& entry : entries) list.append(entry);
  return list;
}

TEST(EntrySpan, EachDamageHasItsKindAndASoundEntryItsBytes) {
  struct Case {
    const char* what;
    Entry entry;
    EntryDamage damage;
  };
  Entry negative_offset = entry_at(7000, 10);
  // An offset of -1 would put the start at 7901, past the end of the area, yet the damage must be
  // named after the negative offset itself.
  negative_offset.offset = -1;
  // The cases sit on both sides of each limit: 6900 is the first start allowed and 6899 is not;
  // 7800 + 100 ends exactly at 7900, and one byte more is too many. An empty text may start at the
  // end itself.
  const Case cases[] = {
      {"the first text", entry_at(6900, 100), EntryDamage::kNone},
      {"the last text", entry_at(7800, 100), EntryDamage::kNone},
      {"an empty text at the end", entry_at(7900, 0), EntryDamage::kNone},
      {"negative size", entry_at(7000, -1), EntryDamage::kNegativeSize},
      {"negative offset", negative_offset, EntryDamage::kNegativeOffset},
      {"inside the record", entry_at(6899, 1), EntryDamage::kStartsBeforeTexts},
      {"inside the image", entry_at(10, 1), EntryDamage::kStartsBeforeTexts},
      {"before the file", entry_at(-5, 1), EntryDamage::kStartsBeforeTexts},
      {"one byte past the size", entry_at(7800, 101), EntryDamage::kEndsPastTexts},
  };
  for (const Case& c : cases) {
    const EntrySpan span = entry_span(c.entry, kArea);
    EXPECT_EQ(span.damage, c.damage) << c.what;
    // Whatever the kind of damage, callers see the same I/O result, 100; a sound entry gives 0.
    EXPECT_EQ(span.io_result(), span.sound() ? 0 : 100) << c.what;
    if (span.sound()) {
      EXPECT_EQ(span.start, kArea.end - c.entry.offset) << c.what;
      EXPECT_EQ(span.size, c.entry.size) << c.what;
    }
  }
}

TEST(TextLayout, ARecordIsRefusedForItsFirstProblemInEntryOrder) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::string problem;
  };
  // Empty texts share no bytes, so one at 6950 inside the first text is no overlap. In the last
  // case entries 1 and 2 overlap, but entry 3, ending at 7950, is reported: bounds are checked for
  // all entries before any two are compared. Overlapping entries are named by their numbers in the
  // record, not by their places in the file.
  const Case cases[] = {
      {"texts side by side", {entry_at(6900, 100), entry_at(7000, 100)}, ""},
      {"empty texts anywhere in the area",
       {entry_at(6900, 100), entry_at(6950, 0), entry_at(6900, 0), entry_at(7900, 0)},
       ""},
      {"the same bytes twice",
       {entry_at(6900, 100), entry_at(7000, 50), entry_at(7000, 50)},
       "entries 2 and 3 overlap"},
      {"one byte shared", {entry_at(6900, 101), entry_at(7000, 100)}, "entries 1 and 2 overlap"},
      {"one text inside another",
       {entry_at(7000, 10), entry_at(6900, 500), entry_at(7100, 10)},
       "entries 1 and 2 overlap"},
      {"outside before overlapping",
       {entry_at(6900, 100), entry_at(6900, 100), entry_at(7850, 100)},
       "entry 3 lies outside the file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_problem(entries_of(c.entries), kArea), c.problem) << c.what;
  }
}

TEST(CompactionPlan, TheTextsFollowTheRecordInRecordOrderWithOffsetsFromTheNewEnd) {
  // Stored out of order with free space around them: the second entry's
  // bytes come first in the file.
  EntryList entries = entries_of({entry_at(7500, 300), entry_at(7000, 100), entry_at(7900, 0)});
  entries.set_description(2, "kept");
  const CompactionPlan plan = plan_compaction(entries, kArea, kArea.first);
  ASSERT_EQ(plan.refusal, "");
  // The third argument, 6900, is where the texts begin; 300 + 100 + 0 bytes follow, so the new
  // file ends at 7300.
  EXPECT_EQ(plan.new_size, 6900 + 400);
  ASSERT_EQ(plan.moves.size(), 3u);
  EXPECT_EQ(plan.moves[0].from, 7500);
  EXPECT_EQ(plan.moves[0].to, 6900);
  EXPECT_EQ(plan.moves[1].from, 7000);
  // The second text goes directly behind the first one's 300 bytes: 6900 + 300 = 7200.
  EXPECT_EQ(plan.moves[1].to, 7200);
  EXPECT_EQ(plan.moves[2].size, 0);
  // The new offsets count from the new end at 7300, so they must be read against an area of that
  // size. The first entry's is now 400, the second's 100, the third's 0.
  const TextArea new_area = TextArea::of_container(1000, plan.new_size);
  for (int k = 1; k <= 3; ++k) {
    const EntrySpan span = entry_span(plan.entries[k], new_area);
    EXPECT_TRUE(span.sound()) << k;
    // Entries are numbered from 1 but moves from 0, so entry k belongs to move k - 1.
    EXPECT_EQ(span.start, plan.moves[static_cast<size_t>(k - 1)].to) << k;
    // Putting the old offset back into a copy lets one comparison cover every other field,
    // including the description set above.
    Entry moved = plan.entries[k];
    moved.offset = entries[k].offset;
    EXPECT_EQ(moved, entries[k]) << "only the offset changes";
  }
}

TEST(CompactionPlan, ARefusedRecordPlansNothing) {
  const CompactionPlan plan =
      plan_compaction(entries_of({entry_at(6900, 100), entry_at(6950, 100)}), kArea, kArea.first);
  // The first text covers 6900 to 7000 and the second starts at 6950. A refused plan must carry no
  // moves and no size that a caller could act on.
  EXPECT_EQ(plan.refusal, "entries 1 and 2 overlap");
  EXPECT_TRUE(plan.moves.empty());
  EXPECT_EQ(plan.new_size, 0);
}

}  // namespace
}  // namespace zelmor

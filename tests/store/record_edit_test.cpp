// Taking entries out of the list, finding them again, and a catalogue's
// removal or renaming made again on a record another run changed meanwhile:
// the edits of both runs stay, each on its own entry.
#include "store/record_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_merge.h"

namespace zelmor {
namespace record_edit_test {
namespace {

struct E {
  std::string name;
  int32_t size;
  std::string description = "";
};

file_record_type record_of(const std::vector<E>& entries) {
  file_record_type record = blank_record();
  int k = 0;
  for (const E& e : entries) {
    Entry& entry = record[++k];
    entry.name.assign(e.name);
    entry.size = e.size;
    entry.time = 7;
    entry.offset = e.size * 10;
    entry.description.assign(e.description);
    entry.fore = 3;
    entry.marked_page = 9;
  }
  return record;
}

RecordState state(const file_record_type& record) {
  return {record, count_files(record)};
}

std::vector<std::string> listing(const file_record_type& record) {
  std::vector<std::string> out;
  for (int k = 1; k <= count_files(record); ++k) {
    out.push_back(record[k].name.str() + "=" + record[k].description.str());
  }
  return out;
}

TEST(RecordEdit, RemovingMovesTheRestUpAndBlanksTheFreedSlot) {
  file_record_type record = record_of({{"A", 1}, {"B", 2}, {"C", 3}});
  remove_entry(record, 3, 2);
  EXPECT_EQ(listing(record), (std::vector<std::string>{"A=", "C="}));
  EXPECT_EQ(record[2].offset, 30) << "an entry keeps its distance from the end";
  EXPECT_EQ(record[3], blank_record()[3]) << "no import inherits the removed entry's fields";
  remove_entry(record, 2, 1);
  remove_entry(record, 1, 1);
  EXPECT_EQ(record, blank_record());
}

TEST(RecordEdit, AnEntryIsFoundAgainByItsKeyAndOccurrence) {
  const file_record_type record = record_of({{"A", 1}, {"A", 1}, {"B", 2}, {"A", 1}});
  const file_record_type moved = record_of({{"B", 2}, {"A", 1}, {"A", 1}, {"A", 1}});
  EXPECT_EQ(find_entry_ref(state(moved), entry_ref(state(record), 4)), 4);
  EXPECT_EQ(find_entry_ref(state(moved), entry_ref(state(record), 3)), 1);
  EXPECT_EQ(find_entry_ref(state(record_of({{"A", 1}})), entry_ref(state(record), 2)), 0);
}

// Two catalogues read the same record; one removes or renames, the other
// edits a description; whichever writes second merges, and both changes stay.
TEST(RecordEdit, ARemovalOrRenamingAndAnotherRunsEditBothStay) {
  const auto as_read = record_of({{"A", 1}, {"B", 2}, {"C", 3}});
  const Reorder remove_a = removal_of(entry_ref(state(as_read), 1));
  const Reorder rename_a = renaming_of(entry_ref(state(as_read), 1), "Z");
  struct Case {
    const char* what;
    const Reorder& change;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"removal", remove_a, {"B=", "C=theirs"}},
      {"renaming", rename_a, {"Z=", "B=", "C=theirs"}},
  };
  for (const Case& c : cases) {
    auto edited = as_read;  // the other run's description of C
    edited[3].description.assign("theirs");
    auto changed = as_read;  // this run's removal or renaming
    c.change(changed, 3);

    // The other run wrote first: this run's change is made again on its record.
    EXPECT_EQ(listing(merge_changes(state(as_read), state(changed), state(edited), c.change)),
              c.want)
        << c.what << ", written second";
    // This run wrote first: the other run's edit lands on C where it now stands.
    EXPECT_EQ(listing(merge_changes(state(as_read), state(edited), state(changed))), c.want)
        << c.what << ", written first";
  }
}

TEST(RecordEdit, PendingEditsOfTheRemovingRunStayOnTheirEntries) {
  const auto as_read = record_of({{"A", 1}, {"A", 1}, {"B", 2}});
  const Reorder remove_first = removal_of(entry_ref(state(as_read), 1));
  auto mine = as_read;
  mine[2].description.assign("second A");
  remove_first(mine, 3);
  const auto current = record_of({{"D", 4}, {"A", 1}, {"A", 1}, {"B", 2, "theirs"}});
  EXPECT_EQ(listing(merge_changes(state(as_read), state(mine), state(current), remove_first)),
            (std::vector<std::string>{"D=", "A=second A", "B=theirs"}));
}

TEST(RecordEdit, FreeBytesAreThoseNoEntryHolds) {
  const auto record = record_of({{"A", 100}, {"B", 50}});
  EXPECT_EQ(live_bytes(record, 2), 150);
  EXPECT_EQ(free_bytes(record, 2, 1000 + 5900 + 400, 1000), 250);
  EXPECT_EQ(free_bytes(record, 1, 1000 + 5900 + 100, 1000), 0);
}

}  // namespace
}  // namespace record_edit_test
}  // namespace zelmor

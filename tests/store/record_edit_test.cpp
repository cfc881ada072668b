// The entry list's own changes (the count always in step), finding entries
// again, and a catalogue's removal or renaming made again on a record another
// run changed meanwhile: the edits of both runs stay, each on its own entry.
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

Entry entry_of(const E& e) {
  Entry entry;
  entry.name.assign(e.name);
  entry.size = e.size;
  entry.time = 7;
  entry.offset = e.size * 10;
  entry.description.assign(e.description);
  entry.view = {3, 0, 9};
  return entry;
}

EntryList entries_of(const std::vector<E>& entries) {
  EntryList list;
  for (const E& e : entries) list.append(entry_of(e));
  return list;
}

std::vector<std::string> listing(const EntryList& entries) {
  std::vector<std::string> out;
  for (int k = 1; k <= entries.count(); ++k) {
    out.push_back(entries[k].name.str() + "=" + entries[k].description.str());
  }
  return out;
}

// Every change leaves the count where a fresh reading of the record would
// put it.
void expect_count_in_step(const EntryList& entries) {
  EXPECT_EQ(entries.count(), count_files(entries.record()));
  EXPECT_EQ(EntryList(decode_record(encode_record(entries.record()))), entries);
}

TEST(EntryList, RemovingMovesTheRestUpAndBlanksTheFreedSlot) {
  EntryList entries = entries_of({{"A", 1}, {"B", 2}, {"C", 3}});
  entries.remove(2);
  EXPECT_EQ(listing(entries), (std::vector<std::string>{"A=", "C="}));
  EXPECT_EQ(entries[2].offset, 30) << "an entry keeps its distance from the end";
  EXPECT_EQ(entries[3], blank_record()[3]) << "no import inherits the removed entry's fields";
  expect_count_in_step(entries);
  for (const int outside : {0, 3, -1}) entries.remove(outside);
  EXPECT_EQ(entries.count(), 2) << "only an entry in use is removed";
  entries.remove(1);
  entries.remove(1);
  EXPECT_EQ(entries.record(), blank_record());
  expect_count_in_step(entries);
}

TEST(EntryList, EachNamedChangeKeepsTheCountInStep) {
  EntryList entries = entries_of({{"A", 1}, {"B", 2}});
  entries.append(entry_of({"C", 3}));
  EXPECT_EQ(listing(entries), (std::vector<std::string>{"A=", "B=", "C="}));
  entries.replace(2, entry_of({"D", 4, "new"}));
  entries.rename(1, "Z");
  entries.set_description(3, "described");
  entries.set_view_state(3, {1, 2, 5});
  EXPECT_EQ(listing(entries), (std::vector<std::string>{"Z=", "D=new", "C=described"}));
  EXPECT_EQ(entries[3].view, (ViewState{1, 2, 5}));
  entries.sort([](const Entry& a, const Entry& b) { return a.size < b.size; });
  EXPECT_EQ(listing(entries), (std::vector<std::string>{"Z=", "C=described", "D=new"}));
  expect_count_in_step(entries);
  // Slots out of use are left as they stand.
  entries.set_description(4, "nowhere");
  entries.rename(5, "NOWHERE");
  EXPECT_EQ(entries[4], blank_record()[4]);
  EXPECT_EQ(entries[5], blank_record()[5]);

  while (!entries.full()) entries.append(entry_of({"F", 1}));
  const EntryList full = entries;
  entries.append(entry_of({"G", 1}));
  EXPECT_EQ(entries, full) << "a hundred entries take no more";
  expect_count_in_step(entries);
}

TEST(EntryList, AppendedBytesMoveEveryEntryFurtherFromTheEnd) {
  EntryList entries = entries_of({{"A", 1}, {"B", 2}});
  entries.note_appended(5);
  EXPECT_EQ(entries[1].offset, 15);
  EXPECT_EQ(entries[2].offset, 25);
  EXPECT_TRUE(entries.offsets_fit_after(kLargestOffset - 25));
  EXPECT_FALSE(entries.offsets_fit_after(kLargestOffset - 24));
}

TEST(RecordEdit, AnEntryIsFoundAgainByItsKeyAndOccurrence) {
  const EntryList record = entries_of({{"A", 1}, {"A", 1}, {"B", 2}, {"A", 1}});
  const EntryList moved = entries_of({{"B", 2}, {"A", 1}, {"A", 1}, {"A", 1}});
  EXPECT_EQ(find_entry_ref(moved, entry_ref(record, 4)), 4);
  EXPECT_EQ(find_entry_ref(moved, entry_ref(record, 3)), 1);
  EXPECT_EQ(find_entry_ref(entries_of({{"A", 1}}), entry_ref(record, 2)), 0);
}

// Two catalogues read the same record; one removes or renames, the other
// edits a description; whichever writes second merges, and both changes stay.
TEST(RecordEdit, ARemovalOrRenamingAndAnotherRunsEditBothStay) {
  const auto as_read = entries_of({{"A", 1}, {"B", 2}, {"C", 3}});
  const Reorder remove_a = removal_of(entry_ref(as_read, 1));
  const Reorder rename_a = renaming_of(entry_ref(as_read, 1), "Z");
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
    edited.set_description(3, "theirs");
    auto changed = as_read;  // this run's removal or renaming
    c.change(changed);

    // The other run wrote first: this run's change is made again on its record.
    EXPECT_EQ(listing(merge_changes(as_read, changed, edited, c.change)), c.want)
        << c.what << ", written second";
    // This run wrote first: the other run's edit lands on C where it now stands.
    EXPECT_EQ(listing(merge_changes(as_read, edited, changed)), c.want)
        << c.what << ", written first";
  }
}

TEST(RecordEdit, PendingEditsOfTheRemovingRunStayOnTheirEntries) {
  const auto as_read = entries_of({{"A", 1}, {"A", 1}, {"B", 2}});
  const Reorder remove_first = removal_of(entry_ref(as_read, 1));
  auto mine = as_read;
  mine.set_description(2, "second A");
  remove_first(mine);
  const auto current = entries_of({{"D", 4}, {"A", 1}, {"A", 1}, {"B", 2, "theirs"}});
  EXPECT_EQ(listing(merge_changes(as_read, mine, current, remove_first)),
            (std::vector<std::string>{"D=", "A=second A", "B=theirs"}));
}

TEST(EntryList, FreeBytesAreThoseNoSoundEntryHolds) {
  const EntryList entries = entries_of({{"A", 100}, {"B", 50}});  // at 1000 and 500 from the end
  const TextArea area = TextArea::of_container(1000, 1000 + 5900 + 1000);
  EXPECT_EQ(entries.bytes_in_use(area), 150);
  EXPECT_EQ(entries.free_bytes(area), 850);
  // 400 bytes shorter, A would begin inside the record: it holds nothing.
  const TextArea cut = TextArea::of_container(1000, 1000 + 5900 + 600);
  EXPECT_EQ(entries.bytes_in_use(cut), 50);
  EXPECT_EQ(entries.free_bytes(cut), 550);
}

}  // namespace
}  // namespace record_edit_test
}  // namespace zelmor

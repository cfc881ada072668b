// The export's main paths: lines, names, replacing, sizes, keys between
// entries and the empty range.
#include <set>

#include "export_fixture.h"
#include "platform/console/keys.h"

namespace zelmor::test {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

TEST_F(ExportTest, OneEntryWritesNoEscapeLine) {
  const Stored a = stored("A.TXT", text_bytes("alpha\r\n"));
  store({a});
  ASSERT_TRUE(run(1, 1));
  EXPECT_EQ(lines(), (Lines{"Exporting A.TXT"}));
  expect_exported("A.TXT", a);
  EXPECT_EQ(ended_with, 0);
  EXPECT_FALSE(lib->file().is_open());
  EXPECT_EQ(files(), (Names{"A.TXT"}));
}

TEST_F(ExportTest, RangeWritesEscapeLineThenOneLinePerEntry) {
  const Stored a = stored("A.TXT", sample_text(1000, 1), PackTime({1990, 1, 2, 3, 4, 6}));
  // At 70000 bytes B takes two blocks, 60000 and then 10000, so the entry after it also shows that
  // a copy of several blocks leaves the next one correctly placed.
  const Stored b = stored("B.TXT", sample_text(70000, 2), PackTime({2020, 6, 30, 12, 0, 0}));
  const Stored c = stored("C.TXT", sample_text(10, 3));
  store({a, b, c});
  ASSERT_TRUE(run(1, 3));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting A.TXT", "Exporting B.TXT",
                            "Exporting C.TXT"}));
  expect_exported("A.TXT", a);
  expect_exported("B.TXT", b);
  expect_exported("C.TXT", c);
  EXPECT_EQ(files(), (Names{"A.TXT", "B.TXT", "C.TXT"}));
}

// Entry numbers start at 1 and both ends of the range are included, so 2, 2 is B alone. The three
// sizes and texts differ, so bytes taken from a neighbour would show.
TEST_F(ExportTest, SingleEntryOutOfSeveralTakesOnlyItsOwnBytes) {
  const Stored a = stored("A.TXT", sample_text(500, 1));
  const Stored b = stored("B.TXT", sample_text(600, 2));
  const Stored c = stored("C.TXT", sample_text(700, 3));
  store({a, b, c});
  ASSERT_TRUE(run(2, 2));
  expect_exported("B.TXT", b);
  EXPECT_EQ(files(), (Names{"B.TXT"}));
}

// Another run appending to the container after this one read its record
// shifts nothing: data is located from the size taken with the record.
TEST_F(ExportTest, BytesAppendedByAnotherRunMeanwhileAreNotExported) {
  const Stored a = stored("A.TXT", sample_text(70000, 1));
  const Stored b = stored("B.TXT", sample_text(300, 2));
  store({a, b});
  // An entry's offset is the distance from its first byte to the container's end. B's is 300, so
  // measured from the grown end it would be read wholly out of the 5000 appended bytes.
  Bytes grown = read_bytes(container_path());
  const Bytes appended = sample_text(5000, 3);
  grown.insert(grown.end(), appended.begin(), appended.end());
  write_bytes(container_path(), grown);
  ASSERT_TRUE(run(1, 2));
  expect_exported("A.TXT", a);
  expect_exported("B.TXT", b);
}

TEST_F(ExportTest, EmptyRangeWritesOnlyEscapeLineAndNeverOpensTheContainer) {
  store({});
  std::filesystem::remove(container_path());  // any use of it would fail
  ASSERT_TRUE(run(1, 0));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---"}));
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(files(), Names{});
}

// A space inside a name is no character of a DOS name: that entry is
// written under its alias (see export_names_test.cpp).
TEST_F(ExportTest, TrailingSpacesAreTrimmed) {
  const Stored notes{"NOTES.TXT  ", text_bytes("n")};
  const Stored spaced{"MY NOTE.TXT ", text_bytes("m")};
  store({notes, spaced});
  ASSERT_TRUE(run(1, 2));
  EXPECT_EQ(lines(),
            (Lines{"---Escape to exit---", "Exporting NOTES.TXT", "Exporting MYNOTE~1.TXT"}));
  expect_exported("NOTES.TXT", notes);
  expect_exported("MYNOTE~1.TXT", spaced);
}

TEST_F(ExportTest, FileAlreadyOnDiskIsAnnouncedAndReplaced) {
  const Stored notes = stored("NOTES.TXT", text_bytes("stored bytes"));
  store({notes});
  write_bytes("NOTES.TXT", text_bytes("the user's own, longer file"));
  ASSERT_TRUE(run(1, 1));
  EXPECT_EQ(lines(), (Lines{"NOTES.TXT already on disk"}));
  expect_exported("NOTES.TXT", notes);
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(files(), (Names{"NOTES.TXT"}));
}

// The file of exactly the target's name is replaced with its own permissions
// (a file of another spelling is another file: export_targets_test).
TEST_F(ExportTest, ExistingFileIsReplacedWithItsOwnPermissions) {
  const Stored notes = stored("NOTES.TXT", text_bytes("stored"));
  store({notes});
  write_bytes("NOTES.TXT", text_bytes("old"));
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so a replacement
  // that did not take over the old mode would be noticed.
  std::filesystem::permissions("NOTES.TXT", std::filesystem::perms(0640));
  ASSERT_TRUE(run(1, 1));
  EXPECT_EQ(lines(), (Lines{"NOTES.TXT already on disk"}));
  expect_exported("NOTES.TXT", notes);
  EXPECT_EQ(files(), (Names{"NOTES.TXT"}));
  EXPECT_EQ(std::filesystem::status("NOTES.TXT").permissions(), std::filesystem::perms(0640));
}

// No text is lost to a namesake: the second of two entries of one name goes
// under a fresh alias, whether it is exported with the first or alone, and
// its line says why; an alias another entry is stored under is not fresh.
TEST_F(ExportTest, TheSecondOfTwoEntriesOfOneNameGoesUnderAnAlias) {
  const Stored first = stored("SAME.TXT", text_bytes("first version"));
  const Stored second = stored("SAME.TXT", text_bytes("second"), PackTime({2001, 2, 3, 4, 5, 6}));
  const Stored taken = stored("SAME~2.TXT", text_bytes("taken"));
  const Stored third = stored("SAME.TXT", text_bytes("third"));
  store({first, second, taken, third});
  ASSERT_TRUE(run(1, 4));
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting SAME.TXT",
                            "Exporting SAME~3.TXT (another SAME.TXT)", "Exporting SAME~2.TXT",
                            "Exporting SAME~4.TXT (another SAME.TXT)"}));
  expect_exported("SAME.TXT", first);
  expect_exported("SAME~3.TXT", second);
  expect_exported("SAME~2.TXT", taken);
  expect_exported("SAME~4.TXT", third);
  EXPECT_EQ(ended_with, 0);
  EXPECT_TRUE(lib->notices().take().empty());

  std::filesystem::remove("SAME~3.TXT");
  ASSERT_TRUE(run(2, 2));
  EXPECT_EQ(lines().back(), "Exporting SAME~3.TXT (another SAME.TXT)");
  expect_exported("SAME~3.TXT", second);
}

// Sizes around the block of 60000 bytes; `reads` is the number of block
// reads the copy takes, shown by a read failure armed just beyond them (an
// empty entry takes none).
struct SizeCase {
  size_t size;
  // The size divided by 60000, rounded up: 60000 gives 1, 60001 gives 2 and 120001 gives 3.
  int reads;
};

class ExportSizeTest : public ExportTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ExportSizeTest, CopiesExactlyTheEntryInBlocksOfAtMost60000) {
  const SizeCase c = GetParam();
  const Stored before = stored("BEFORE.TXT", sample_text(100, 7));
  const Stored entry =
      stored("ENTRY.TXT", sample_text(c.size, 8), PackTime({2010, 5, 6, 7, 8, 10}));
  const Stored after = stored("AFTER.TXT", sample_text(100, 9));
  store({before, entry, after});
  fault::fail_nth(fault::Op::kRead, c.reads + 1, 100);
  ASSERT_TRUE(run(2, 2));
  expect_exported("ENTRY.TXT", entry);
}

TEST_P(ExportSizeTest, ReadCountIsNoLargerThanNeeded) {
  const SizeCase c = GetParam();
  store({stored("ENTRY.TXT", sample_text(c.size, 8))});
  fault::fail_nth(fault::Op::kRead, std::max(c.reads, 1), 100);
  EXPECT_EQ(run(1, 1), c.reads == 0);
  EXPECT_EQ(ended_with, c.reads == 0 ? 0 : 1);
}

// 59999, 60000 and 60001 straddle the edge of one block, and 120001 is one byte past two full
// blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, ExportSizeTest,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{1, 1}, SizeCase{59999, 1},
                                           SizeCase{60000, 1}, SizeCase{60001, 2},
                                           SizeCase{120001, 3}),
                         [](const auto& row) { return "Size" + std::to_string(row.param.size); });

TEST_F(ExportTest, EscapeBetweenEntriesEndsTheRunBeforeTheNextOutput) {
  const Stored a = stored("A.TXT", text_bytes("a"));
  store({a, stored("B.TXT", text_bytes("b")), stored("C.TXT", text_bytes("c"))});
  terminal.type({'x', keys::kEscape});
  EXPECT_FALSE(run(1, 3));
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting A.TXT"}));
  expect_exported("A.TXT", a);
  EXPECT_EQ(files(), (Names{"A.TXT"}));  // no temporary file
}

TEST_F(ExportTest, CtrlCBetweenEntriesEndsTheRunAsEscapeDoes) {
  const Stored a = stored("A.TXT", text_bytes("a"));
  store({a, stored("B.TXT", text_bytes("b")), stored("C.TXT", text_bytes("c"))});
  terminal.type({'x', keys::kCtrlC});
  EXPECT_FALSE(run(1, 3));
  EXPECT_EQ(ended_with, 0);
  EXPECT_EQ(lines(), (Lines{"---Escape to exit---", "Exporting A.TXT"}));
  EXPECT_EQ(files(), (Names{"A.TXT"}));
}

TEST_F(ExportTest, OtherKeysAreSwallowedOnePerEntryExtendedKeysWhole) {
  store({stored("A.TXT", text_bytes("a")), stored("B.TXT", text_bytes("b")),
         stored("C.TXT", text_bytes("c"))});
  // Three entries use up Up, q and r. If the extended key were taken in two halves, r would still
  // be waiting at the end along with the Escape.
  terminal.type({keys::extended(keys::kUp), 'q', 'r', keys::kEscape});
  ASSERT_TRUE(run(1, 3));
  EXPECT_EQ(files(), (Names{"A.TXT", "B.TXT", "C.TXT"}));
  EXPECT_EQ(terminal.keys_left(), 1u);  // the Escape stays waiting for the caller
  EXPECT_EQ(console.ReadKey(), keys::kEscape);
}

}  // namespace
}  // namespace zelmor::test

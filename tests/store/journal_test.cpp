// The rollback journal: what it writes and under which names, that restoring
// brings back the container's exact bytes, and that a failure at any of its
// own steps leaves either no journal or a trusted one, never a partial one
// under a final name. Which files are trusted is journal_acceptance_test's.
#include "store/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/checksum.h"
#include "platform/files/host_file.h"
#include "platform/process/fault.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace journal_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The record starts right behind the image, so this is also its position in the container:
// `original.begin() + kImage` is its first byte.
constexpr int64_t kImage = 3000;

// The journal of an empty container: a blank record, nothing behind it.
JournalImage empty_container_image() {
  // Device and inode are left at their defaults: the tests using this look at how begin() ends and
  // never judge the journal.
  JournalImage image;
  image.image_size = kImage;
  image.old_size = kImage + 5900;
  return image;
}

// Counted back from the end of the twelve text bytes "alphabravoxy", offset 12 with size 5 is
// "alpha" and offset 7 with size 7 is "bravoxy", so the entries fill the text without a gap.
file_record_type two_entries() {
  file_record_type record = blank_record();
  record[1].name.assign("A.TXT");
  record[1].size = 5;
  record[1].offset = 12;
  record[2].name.assign("B.TXT");
  record[2].size = 7;
  record[2].offset = 7;
  return record;
}

// The committed and the unfinished journals beside `container`.
struct Found {
  std::vector<std::string> committed;
  std::vector<std::string> unfinished;
};

// Takes the journal as an argument so that the tests outside the fixture, which work on a tmpfs or
// a locked directory, can use it as well.
Found found_beside(const RollbackJournal& journal) {
  std::vector<JournalFile> files;
  EXPECT_EQ(journal.find(files), 0);
  Found found;
  for (const JournalFile& f : files)
    (f.unfinished ? found.unfinished : found.committed).push_back(f.path);
  return found;
}

// Members are initialised in the order they stand: the directory first, then the path in it, then
// the journal built from that path. `original` is what the tests compare the container with after
// a failure or a restore.
class Journal : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("lib");
  const Bytes original = test::make_container(test::fake_image(kImage), two_entries(),
                                              test::text_bytes("alphabravoxy"));
  RollbackJournal journal{path};

  void SetUp() override {
    fault::reset();
    test::write_bytes(path, original);
  }
  void TearDown() override { fault::reset(); }

  // Size and record come from `original` rather than from the file, so the image stays right after
  // change_container(). Device and inode are read from the file, because a journal naming another
  // one is not trusted. There are no regions besides the record.
  JournalImage before() const {
    JournalImage image;
    image.image_size = kImage;
    image.old_size = static_cast<int64_t>(original.size());
    std::copy_n(original.begin() + kImage, kRecordSize, image.old_record.begin());
    struct stat st {};
    stat(path.c_str(), &st);
    image.device = st.st_dev;
    image.inode = st.st_ino;
    return image;
  }
  Found found() const { return found_beside(journal); }
  // The one committed journal beside the container, judged as recovery
  // judges it; untrusted when there is none or more than one.
  JournalVerdict judged() const {
    // `state.read_at` stays unset, so this suits only journals without further regions, which is
    // what before() makes.
    const Found f = found();
    if (f.committed.size() != 1) return {};
    std::vector<uint8_t> bytes;
    host::FileFacts facts;
    EXPECT_EQ(host::read_own_file(f.committed[0], kLargestJournal + 1, bytes, facts), 0);
    ContainerState state;
    state.image_size = kImage;
    std::vector<uint8_t> record;
    // One call yields both the record's bytes and the facts about the container that the ownership
    // and identity rules need.
    EXPECT_EQ(host::read_range(path, kImage, kRecordSize, record, state.file), 0);
    std::copy(record.begin(), record.end(), state.record.begin());
    return judge_journal(facts, bytes, state, host::running_user());
  }

  // An import's appends and its new record, as a writer makes them.
  RecordBytes change_container() {
    // The file grows by 70000 bytes and its record is replaced, so a restore has both to cut the
    // file back and to write the old record. The new record is returned for announce().
    Bytes changed = test::read_bytes(path);
    const Bytes more = test::sample_text(70000);
    changed.insert(changed.end(), more.begin(), more.end());
    file_record_type record = two_entries();
    record[3].name.assign("C.TXT");
    const RecordBytes encoded = encode_record(record);
    std::copy(encoded.begin(), encoded.end(), changed.begin() + kImage);
    test::write_bytes(path, changed);
    return encoded;
  }
};

// The files are empty, so find() can go by names alone; whether a file found is a usable journal
// is judge_journal's business.
TEST_F(Journal, NamesAreFoundByTheirPatternOnly) {
  // A name may stand bare or with a dot and exactly six letters or digits. The comparison below
  // includes the order, the bare name before the longer one.
  const std::vector<std::string> committed = {".lib.zelmor-journal", ".lib.zelmor-journal.Ab3xY9"};
  const std::vector<std::string> unfinished = {".lib.zelmor-journal-new",
                                               ".lib.zelmor-journal-new.q1W2e3"};
  // Near misses: five and seven characters, a hyphen among the six, no dot before them, nothing
  // after the dot, a missing leading dot, a longer word after "new", and the journals of
  // containers named "lib2" and "li".
  const std::vector<std::string> others = {
      ".lib.zelmor-journal.Ab3xY", ".lib.zelmor-journal.Ab3xY9z", ".lib.zelmor-journal.Ab-xY9",
      ".lib.zelmor-journalAb3xY9", ".lib.zelmor-journal-new.",    ".lib2.zelmor-journal.Ab3xY9",
      "lib.zelmor-journal.Ab3xY9", ".lib.zelmor-journal-newer",   ".li.zelmor-journal.Ab3xY9"};
  for (const auto* names : {&committed, &unfinished, &others}) {
    for (const std::string& name : *names) test::write_bytes(dir.file(name), {});
  }
  const Found f = found();
  std::vector<std::string> want_committed, want_unfinished;
  for (const auto& n : committed) want_committed.push_back(dir.file(n));
  for (const auto& n : unfinished) want_unfinished.push_back(dir.file(n));
  EXPECT_EQ(f.committed, want_committed);
  EXPECT_EQ(f.unfinished, want_unfinished);
}

// The same object is used for both rounds, so this also shows that after commit() it can begin
// again.
TEST_F(Journal, WrittenJournalReadsBackAndItsRemovalCommits) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    const JournalBeginResult begun = journal.begin(before(), durable);
    ASSERT_EQ(begun.outcome, JournalBegin::kWritten) << begun.error;
    const Found f = found();
    ASSERT_EQ(f.committed.size(), 1u);
    EXPECT_TRUE(f.unfinished.empty());
    EXPECT_EQ(journal.path(), f.committed[0]);
    // rfind() from position 0 returning 0 means that the path starts with this prefix.
    EXPECT_EQ(journal.path().rfind(dir.file(".lib.zelmor-journal.")), 0u);
    EXPECT_EQ(test::read_bytes(journal.path()), encode_journal(before()));
    const JournalVerdict verdict = judged();
    ASSERT_TRUE(verdict.trusted) << verdict.why;
    EXPECT_EQ(verdict.image, before());

    EXPECT_EQ(journal.commit(durable), 0);
    EXPECT_TRUE(found().committed.empty());
    EXPECT_TRUE(journal.path().empty());
    EXPECT_EQ(test::read_bytes(path), original) << "a journal never touches the container";
  }
}

// Neither journal is committed, so both must stand side by side. A shared name would let the
// second run overwrite what the first needs for its rollback.
TEST_F(Journal, EveryJournalGetsANameOfItsOwn) {
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::kWritten);
  const std::string first = journal.path();
  RollbackJournal other{path};
  ASSERT_EQ(other.begin(before(), false).outcome, JournalBegin::kWritten);
  EXPECT_NE(other.path(), first);
  EXPECT_EQ(found().committed.size(), 2u);
}

TEST_F(Journal, FilesOfSomebodyElseAtAnyNameAreNeitherTouchedNorInTheWay) {
  // The earlier format's fixed names, as links to a file of the user's.
  const std::string victim = dir.file("thesis.pdf");
  test::write_bytes(victim, test::text_bytes("precious"));
  // Writing through either link would change the user's file, and cleaning up by fixed name would
  // remove the link. Contents and link are both checked at the end.
  fs::create_symlink(victim, dir.file(".lib.zelmor-journal"));
  fs::create_symlink(victim, dir.file(".lib.zelmor-journal-new"));
  test::write_bytes(dir.file(".lib.zelmor-journal.AAAAAA"), test::text_bytes("junk"));
  ASSERT_EQ(journal.begin(before(), true).outcome, JournalBegin::kWritten);
  EXPECT_EQ(journal.commit(true), 0);
  EXPECT_EQ(test::read_bytes(victim), test::text_bytes("precious"));
  EXPECT_EQ(test::read_bytes(dir.file(".lib.zelmor-journal.AAAAAA")), test::text_bytes("junk"));
  EXPECT_TRUE(fs::is_symlink(dir.file(".lib.zelmor-journal-new")));
}

// Format 3 as docs/FORMAT.md lays it out, with one region besides the
// record (64 bytes behind it, where a header stands).
TEST_F(Journal, FormatIsLittleEndianWithMagicIdentityRegionsAndChecksums) {
  JournalImage image = before();
  // All sixteen bytes of the two numbers differ, so swapped fields or a wrong byte order cannot
  // pass unnoticed.
  image.device = 0x0102030405060708ull;
  image.inode = 0x1112131415161718ull;
  const Bytes header_before(64, 0xA1), header_after(64, 0xB2);
  // The empty last member leaves the header unannounced, so the first encoding ends with its first
  // checksum.
  image.regions = {{kImage + 5900, header_before, {}}};
  const auto get64 = [](const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return v;
  };
  const Bytes bytes = encode_journal(image);
  // 48 bytes of fixed fields, a position and a length of 8 bytes each for two regions, the old
  // bytes of both, and the checksum: 6052 in all.
  ASSERT_EQ(bytes.size(), 48u + 2 * 16 + 5900 + 64 + 8);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZELMORJ3");
  EXPECT_EQ(get64(bytes, 8), static_cast<uint64_t>(kImage));
  EXPECT_EQ(get64(bytes, 16), original.size());
  EXPECT_EQ(get64(bytes, 24), 0x0102030405060708ull);
  EXPECT_EQ(get64(bytes, 32), 0x1112131415161718ull);
  // The record counts as the first region although `image.regions` holds only the header.
  EXPECT_EQ(get64(bytes, 40), 2u);
  EXPECT_EQ(get64(bytes, 48), static_cast<uint64_t>(kImage));
  EXPECT_EQ(get64(bytes, 56), 5900u);
  EXPECT_EQ(get64(bytes, 64), static_cast<uint64_t>(kImage + 5900));
  EXPECT_EQ(get64(bytes, 72), 64u);
  EXPECT_TRUE(
      std::equal(bytes.begin() + 80, bytes.begin() + 80 + kRecordSize, original.begin() + kImage));
  // The old bytes follow the table in its order: the record from 80, then the header from 80 +
  // 5900 = 5980, which ends at 6044 where the checksum stands.
  EXPECT_TRUE(std::equal(header_before.begin(), header_before.end(), bytes.begin() + 5980));
  // XXH3-64 of everything before it.
  EXPECT_EQ(get64(bytes, 6044), checksum64(std::span(bytes).first(6044)));

  // Announced: the new bytes of every region behind, then the checksum of
  // the whole file.
  RecordBytes next{};
  next[0] = 9;
  image.new_record = next;
  image.regions[0].new_bytes = header_after;
  const Bytes announced = encode_journal(image);
  // The announcement adds the new record, the new header and a second checksum, 5972 bytes. The
  // first 6052 must stay as they were, since announcing only appends to a journal already on disk.
  ASSERT_EQ(announced.size(), bytes.size() + 5900 + 64 + 8);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), announced.begin()));
  EXPECT_EQ(announced[6052], 9);
  EXPECT_TRUE(
      std::equal(header_after.begin(), header_after.end(), announced.begin() + 6052 + 5900));
  // The second checksum covers the first part with its own checksum too, so it ties the
  // announcement to the journal it was appended to.
  EXPECT_EQ(get64(announced, announced.size() - 8),
            checksum64(std::span(announced).first(announced.size() - 8)));
}

TEST_F(Journal, AnAnnouncedRecordIsTheOtherOneItExpectsToFind) {
  ASSERT_EQ(journal.begin(before(), true).outcome, JournalBegin::kWritten);
  const Bytes begun = test::read_bytes(journal.path());
  // The container is changed ahead of the announcement, so that the same bytes on disk are judged
  // twice: refused first, accepted once they are announced. `before_write` holds the new record.
  const RecordBytes before_write = change_container();  // the appends and the record
  EXPECT_FALSE(judged().trusted) << "a record nobody announced";
  EXPECT_EQ(journal.announce(before_write, {}, true), 0);
  const Bytes announced = test::read_bytes(journal.path());
  EXPECT_TRUE(std::equal(begun.begin(), begun.end(), announced.begin())) << "only appended to";
  // With no further regions the new record is the first thing appended, right where the begun
  // journal ended.
  EXPECT_TRUE(
      std::equal(before_write.begin(), before_write.end(), announced.begin() + begun.size()));
  const JournalVerdict verdict = judged();
  ASSERT_TRUE(verdict.trusted) << verdict.why;
  EXPECT_EQ(verdict.image.new_record, before_write);
  EXPECT_EQ(journal.restore(verdict.image, journal.path(), false), 0);
  EXPECT_EQ(test::read_bytes(path), original);
}

// The read bits for group and others are the container's, while execute bits are dropped and the
// owner can write regardless: 0755 becomes 0644, 0700 becomes 0600, and 0444 becomes 0644.
TEST_F(Journal, ReadableByWhoeverMayReadTheContainer) {
  const struct {
    fs::perms container;
    fs::perms journal;
  } cases[] = {
      {fs::perms(0644), fs::perms(0644)},
      {fs::perms(0755), fs::perms(0644)},
      {fs::perms(0700), fs::perms(0600)},
      {fs::perms(0444), fs::perms(0644)},
  };
  for (const auto& c : cases) {
    fs::permissions(path, c.container);
    ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::kWritten);
    EXPECT_EQ(fs::status(journal.path()).permissions(), c.journal);
    ASSERT_EQ(journal.commit(false), 0);
  }
}

TEST_F(Journal, RestoreBringsBackTheExactContainer) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    // The writer only begins and announces; `journal`, which has written nothing, restores from
    // the verdict and the path alone, as a later run must.
    RollbackJournal writer{path};
    ASSERT_EQ(writer.begin(before(), durable).outcome, JournalBegin::kWritten);
    const RecordBytes written = change_container();
    ASSERT_EQ(writer.announce(written, {}, durable), 0);
    // Guards the test itself: had the change done nothing, the comparison after the restore would
    // prove nothing.
    ASSERT_NE(test::read_bytes(path), original);
    const JournalVerdict verdict = judged();
    ASSERT_TRUE(verdict.trusted) << verdict.why;
    EXPECT_EQ(journal.restore(verdict.image, writer.path(), durable), 0);
    EXPECT_EQ(test::read_bytes(path), original);
    EXPECT_TRUE(found().committed.empty());
  }
}

// The view is computed from the journal's image alone, so a run that may not write can show the
// old state without restoring it.
TEST_F(Journal, ReadOnlyRunSeesTheContainerAsBeforeTheChange) {
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::kWritten);
  const ContainerView view = view_before_change(judged().image);
  EXPECT_EQ(view.size, static_cast<int64_t>(original.size()));
  EXPECT_TRUE(std::equal(view.record.begin(), view.record.end(), original.begin() + kImage));
}

// Every call of the journal's own steps, failed in turn.
struct Step {
  fault::Op op;
  const char* label;
};
// The calls begin() goes through to get a journal under its final name. A new kind of call there
// needs a row here to be covered.
const Step kBeginSteps[] = {
    {fault::Op::kHostCreate, "create"},
    {fault::Op::kHostWrite, "write"},
    {fault::Op::kSync, "sync"},
    {fault::Op::kRename, "rename"},
};
// The journal is removed last: until the container is whole again, it is the only copy of the old
// record.
const Step kRestoreSteps[] = {
    {fault::Op::kHostOpen, "open"},   {fault::Op::kTruncate, "truncate"},
    {fault::Op::kHostWrite, "write"}, {fault::Op::kSync, "sync"},
    {fault::Op::kUnlink, "unlink"},
};

TEST_F(Journal, FailedBeginLeavesNoJournalOrATrustedOne) {
  for (const bool durable : {false, true}) {
    for (const Step& step : kBeginSteps) {
      // If begin() makes fewer than n such calls, the fault never strikes and the journal is
      // simply written; the first branch below takes that case.
      for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n) +
                     (durable ? " durable" : ""));
        fault::reset();
        fault::fail_nth(step.op, n, EIO);
        const JournalBeginResult begun = journal.begin(before(), durable);
        // Cleared before looking at the disk, so a fault not yet used up cannot strike the commit
        // below.
        fault::reset();
        const Found f = found();
        EXPECT_TRUE(f.unfinished.empty());
        if (begun.outcome == JournalBegin::kWritten) {
          const JournalVerdict verdict = judged();
          ASSERT_TRUE(verdict.trusted) << verdict.why;
          EXPECT_EQ(verdict.image, before());
          ASSERT_EQ(journal.commit(false), 0);
        } else {
          // EIO must be reported as a plain failure, not as a full disk or a directory that cannot
          // be protected, and the caller must find nothing to clean up.
          EXPECT_EQ(begun.outcome, JournalBegin::kFailed);
          EXPECT_EQ(begun.error, EIO);
          EXPECT_TRUE(f.committed.empty());
        }
        EXPECT_EQ(test::read_bytes(path), original);
      }
    }
  }
}

// A run killed just before a step: that step fails and so does every
// clean-up after it, so what is on disk is what the kill would leave: at
// most an unfinished journal (the next run's recovery removes it) or a
// trusted one.
TEST_F(Journal, KilledAtAnyStepOfBeginLeavesNoJournalOrATrustedOne) {
  for (const Step& step : kBeginSteps) {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n));
      fault::reset();
      fault::fail_nth(step.op, n, EIO);
      // begin() removes its own leftovers when it fails; with the unlinks failing too, they stay
      // behind as after a kill.
      for (int later = 1; later <= 4; ++later) fault::fail_nth(fault::Op::kUnlink, later, EIO);
      // A separate object, so nothing it remembers of the broken attempt reaches `journal`, which
      // plays the next run.
      RollbackJournal killed{path};
      static_cast<void>(killed.begin(before(), true));  // judged by what it left on disk
      fault::reset();
      const Found f = found();
      ASSERT_LE(f.committed.size(), 1u);
      if (!f.committed.empty()) {
        const JournalVerdict verdict = judged();
        ASSERT_TRUE(verdict.trusted) << verdict.why;
        EXPECT_EQ(verdict.image, before());
        // The container was never changed, so restoring only has to put back what is there already
        // and remove the journal.
        ASSERT_EQ(journal.restore(verdict.image, f.committed[0], true), 0);
      }
      for (const std::string& left : f.unfinished) fs::remove(left);
      EXPECT_EQ(test::read_bytes(path), original);
      // Whatever the kill left must not stop a later run from beginning and committing its own
      // journal.
      ASSERT_EQ(journal.begin(before(), true).outcome, JournalBegin::kWritten);
      ASSERT_EQ(journal.commit(true), 0);
    }
  }
}

TEST_F(Journal, FailedRestoreKeepsTheJournalForTheNextRun) {
  for (const Step& step : kRestoreSteps) {
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n));
      // Each round starts from the original bytes, whatever state the one before ended in.
      test::write_bytes(path, original);
      RollbackJournal writer{path};
      ASSERT_EQ(writer.begin(before(), true).outcome, JournalBegin::kWritten);
      const std::string written = writer.path();
      ASSERT_EQ(writer.announce(change_container(), {}, true), 0);
      fault::reset();
      fault::fail_nth(step.op, n, EIO);
      // before() still describes the old container here, because its size and record do not come
      // from the changed file.
      const int err = journal.restore(before(), written, true);
      fault::reset();
      const Found f = found();
      // With the journal still there, the container may be half restored: cut back, say, with the
      // new record still in place. The journal must be trusted in that state too, and a second
      // restore must finish the work.
      if (!f.committed.empty()) {
        EXPECT_EQ(err, EIO);
        const JournalVerdict verdict = judged();
        ASSERT_TRUE(verdict.trusted) << verdict.why;
        EXPECT_EQ(journal.restore(verdict.image, written, true), 0);
      }
      // Also holds when no journal was left above: it may go only once the container is back to
      // its old bytes.
      EXPECT_EQ(test::read_bytes(path), original);
      EXPECT_TRUE(found().committed.empty());
    }
  }
}

// Removing the journal is what makes a change final. If that fails, the caller gets the error and
// the change can still be rolled back.
TEST_F(Journal, FailedCommitKeepsTheJournal) {
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::kWritten);
  fault::fail_nth(fault::Op::kUnlink, 1, EIO);
  EXPECT_EQ(journal.commit(false), EIO);
  EXPECT_TRUE(judged().trusted);
}

TEST(JournalProtection, DirectoryThatCannotTakeAFileIsNotProtected) {
  test::ScopedTmpfs tmpfs(1 << 20);
  if (!tmpfs.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string path = tmpfs.path() + "/lib";
  test::write_bytes(path, test::make_container(test::fake_image(kImage), blank_record()));
  // Made read-only after the container is written, since nothing can be created there afterwards.
  ASSERT_TRUE(tmpfs.make_read_only());
  RollbackJournal journal(path);
  const JournalBeginResult begun = journal.begin(empty_container_image(), true);
  // A directory that takes no files has an outcome of its own, so a caller can tell it from a
  // journal that failed midway.
  EXPECT_EQ(begun.outcome, JournalBegin::kNotProtected);
  EXPECT_EQ(begun.error, EROFS);
  EXPECT_TRUE(found_beside(journal).committed.empty());
}

TEST(JournalProtection, AFullDiskIsToldApartFromAFailure) {
  test::ScopedTmpfs tmpfs(1 << 20);
  if (!tmpfs.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string path = tmpfs.path() + "/lib";
  test::write_bytes(path, test::make_container(test::fake_image(kImage), blank_record()));
  // Filled after the container is in place, so it is the journal that finds no space left.
  test::fill_up(tmpfs.path());
  RollbackJournal journal(path);
  const JournalBeginResult begun = journal.begin(empty_container_image(), true);
  EXPECT_EQ(begun.outcome, JournalBegin::kNoRoom);
  EXPECT_EQ(begun.error, ENOSPC);
  const Found f = found_beside(journal);
  EXPECT_TRUE(f.committed.empty());
  // The unfinished file has to go as well; left behind, it would go on taking up space on a disk
  // that is already full.
  EXPECT_TRUE(f.unfinished.empty());
}

TEST(JournalProtection, DirectoryWithoutWritePermissionIsNotProtected) {
  test::TempDir dir;
  const std::string sub = dir.file("shelf");
  fs::create_directory(sub);
  const std::string path = sub + "/lib";
  test::write_bytes(path, test::make_container(test::fake_image(kImage), blank_record()));
  // 0555 still lets the directory be listed and entered, but no file can be created in it.
  fs::permissions(sub, fs::perms(0555));
  {
    // Root passes every access check: the case cannot arise for it.
    std::ofstream probe(sub + "/probe");
    // The probe could be created, so the permissions do not bind this user. They are put back
    // before the skip, which leaves the test at once.
    if (probe) {
      fs::permissions(sub, fs::perms(0755));
      GTEST_SKIP() << "this user may write a read-only directory";
    }
  }
  const JournalBeginResult begun = RollbackJournal(path).begin(empty_container_image(), true);
  // Put back before the checks, so the directory can be cleaned up however they turn out.
  fs::permissions(sub, fs::perms(0755));
  EXPECT_EQ(begun.outcome, JournalBegin::kNotProtected);
  EXPECT_EQ(begun.error, EACCES);
}

}  // namespace
}  // namespace journal_test
}  // namespace zelmor

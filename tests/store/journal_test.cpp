// The rollback journal: what it writes and under which name, which files it
// refuses to trust, that restoring brings back the container's exact bytes,
// and that a failure at any of its own steps leaves either no journal or a
// valid one, never a partial one under the final name.
#include "store/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/fault.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr int64_t kImage = 3000;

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

  JournalImage before() const {
    JournalImage image{kImage, static_cast<int64_t>(original.size()), {}};
    std::copy_n(original.begin() + kImage, kRecordSize, image.old_record.begin());
    return image;
  }
  int64_t size_now() const { return static_cast<int64_t>(fs::file_size(path)); }
  JournalFound inspect() const { return journal.inspect(kImage, size_now()); }
  std::string temp_path() const { return dir.file(".lib.zelmor-journal-new"); }

  // An import's appends and its new record, as a writer makes them.
  void change_container() {
    Bytes changed = test::read_bytes(path);
    const Bytes more = test::sample_text(70000);
    changed.insert(changed.end(), more.begin(), more.end());
    file_record_type record = two_entries();
    record[3].name.assign("C.TXT");
    const RecordBytes encoded = encode_record(record);
    std::copy(encoded.begin(), encoded.end(), changed.begin() + kImage);
    test::write_bytes(path, changed);
  }
};

TEST(JournalName, IsHiddenBesideTheContainerAndNamesIt) {
  EXPECT_EQ(journal_path_for("/home/ann/texts/lib"), "/home/ann/texts/.lib.zelmor-journal");
  EXPECT_EQ(journal_path_for("/lib"), "/.lib.zelmor-journal");
  EXPECT_EQ(journal_path_for("my lib"), ".my lib.zelmor-journal");
}

TEST_F(Journal, WrittenJournalReadsBackAndItsRemovalCommits) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    const JournalBeginResult begun = journal.begin(before(), durable);
    ASSERT_EQ(begun.outcome, JournalBegin::Written) << begun.error;
    EXPECT_EQ(journal.path(), dir.file(".lib.zelmor-journal"));
    EXPECT_EQ(test::read_bytes(journal.path()), encode_journal(before()));
    EXPECT_FALSE(fs::exists(temp_path()));
    const JournalFound found = inspect();
    ASSERT_EQ(found.kind, JournalFound::Kind::Valid);
    EXPECT_EQ(found.image, before());

    EXPECT_EQ(journal.commit(durable), 0);
    EXPECT_FALSE(fs::exists(journal.path()));
    EXPECT_EQ(inspect().kind, JournalFound::Kind::None);
    EXPECT_EQ(test::read_bytes(path), original) << "a journal never touches the container";
  }
}

TEST_F(Journal, FormatIsLittleEndianWithMagicAndChecksum) {
  const Bytes bytes = encode_journal(before());
  ASSERT_EQ(bytes.size(), 5932u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZELMORJ1");
  EXPECT_EQ(bytes[8], kImage & 0xFF);
  EXPECT_EQ(bytes[9], kImage >> 8);
  EXPECT_EQ(bytes[16], original.size() & 0xFF);
  EXPECT_TRUE(
      std::equal(bytes.begin() + 24, bytes.begin() + 24 + kRecordSize, original.begin() + kImage));
  // FNV-1a 64 of everything before it.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < 5924; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[5924 + i], (hash >> (8 * i)) & 0xFF) << i;
}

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
    ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::Written);
    EXPECT_EQ(fs::status(journal.path()).permissions(), c.journal);
    ASSERT_EQ(journal.commit(false), 0);
  }
}

TEST_F(Journal, DamagedOrForeignJournalIsNeitherTrustedNorRemoved) {
  const auto encoded = [](JournalImage image) { return encode_journal(image); };
  const int64_t size = static_cast<int64_t>(original.size());
  const struct {
    const char* label;
    std::function<Bytes(Bytes)> damage;
  } cases[] = {
      {"empty", [](Bytes) { return Bytes{}; }},
      {"one byte short", [](Bytes b) { return Bytes(b.begin(), b.end() - 1); }},
      {"one byte more",
       [](Bytes b) {
         b.push_back(0);
         return b;
       }},
      {"magic", [](Bytes b) { return (b[7] = '2', b); }},
      {"record byte changed", [](Bytes b) { return (b[24 + 1000] ^= 1, b); }},
      {"old size changed", [](Bytes b) { return (b[16] ^= 1, b); }},
      {"checksum changed", [](Bytes b) { return (b[5931] ^= 0x80, b); }},
      {"another image size",
       [&](Bytes) {
         JournalImage other = before();
         other.image_size = kImage + 1;
         return encoded(other);
       }},
      {"old size inside the record",
       [&](Bytes) {
         JournalImage other = before();
         other.old_size = kImage + static_cast<int64_t>(kRecordSize) - 1;
         return encoded(other);
       }},
      {"old size beyond the container",
       [&](Bytes) {
         JournalImage other = before();
         other.old_size = size + 1;
         return encoded(other);
       }},
      {"negative sizes",
       [&](Bytes) {
         JournalImage other = before();
         other.image_size = -1;
         other.old_size = -1;
         return encoded(other);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes damaged = c.damage(encode_journal(before()));
    test::write_bytes(journal.path(), damaged);
    EXPECT_EQ(inspect().kind, JournalFound::Kind::Damaged);
    EXPECT_EQ(test::read_bytes(journal.path()), damaged);
  }
  // Nor replaced by the next change's journal.
  const JournalBeginResult begun = journal.begin(before(), false);
  EXPECT_EQ(begun.outcome, JournalBegin::Failed);
  EXPECT_EQ(begun.error, EEXIST);
  EXPECT_EQ(inspect().kind, JournalFound::Kind::Damaged);
  EXPECT_FALSE(fs::exists(temp_path()));
}

TEST_F(Journal, JournalThatCannotBeReadIsReportedWithItsError) {
  fs::create_directory(journal.path());
  const JournalFound found = inspect();
  EXPECT_EQ(found.kind, JournalFound::Kind::Unreadable);
  EXPECT_EQ(found.error, EISDIR);
}

TEST_F(Journal, RestoreBringsBackTheExactContainer) {
  for (const bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    ASSERT_EQ(journal.begin(before(), durable).outcome, JournalBegin::Written);
    change_container();
    ASSERT_NE(test::read_bytes(path), original);
    const JournalFound found = inspect();
    ASSERT_EQ(found.kind, JournalFound::Kind::Valid);
    EXPECT_EQ(journal.restore(found.image, durable), 0);
    EXPECT_EQ(test::read_bytes(path), original);
    EXPECT_EQ(inspect().kind, JournalFound::Kind::None);
  }
}

TEST_F(Journal, ReadOnlyRunSeesTheContainerAsBeforeTheChange) {
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::Written);
  change_container();
  const JournalFound found = inspect();
  ASSERT_EQ(found.kind, JournalFound::Kind::Valid);
  const ContainerView view = view_before_change(found.image);
  EXPECT_EQ(view.size, static_cast<int64_t>(original.size()));
  EXPECT_TRUE(std::equal(view.record.begin(), view.record.end(), original.begin() + kImage));
}

TEST_F(Journal, StaleUnfinishedJournalIsClearedByTheNextBegin) {
  test::write_bytes(temp_path(), test::text_bytes("ZELMORJ1 half"));
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::Written);
  EXPECT_FALSE(fs::exists(temp_path()));
  EXPECT_EQ(inspect().kind, JournalFound::Kind::Valid);
  EXPECT_EQ(journal.remove_unfinished(), 0) << "none left is no failure";
}

// Every call of the journal's own steps, failed in turn.
struct Step {
  fault::Op op;
  const char* label;
};
const Step kBeginSteps[] = {
    {fault::Op::Unlink, "unlink"},   {fault::Op::HostCreate, "create"},
    {fault::Op::HostWrite, "write"}, {fault::Op::Sync, "sync"},
    {fault::Op::Rename, "rename"},
};
const Step kRestoreSteps[] = {
    {fault::Op::HostOpen, "open"},   {fault::Op::Truncate, "truncate"},
    {fault::Op::HostWrite, "write"}, {fault::Op::Sync, "sync"},
    {fault::Op::Unlink, "unlink"},
};

TEST_F(Journal, FailedBeginLeavesNoJournalOrAValidOne) {
  for (const bool durable : {false, true}) {
    for (const Step& step : kBeginSteps) {
      for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n) +
                     (durable ? " durable" : ""));
        fault::reset();
        fault::fail_nth(step.op, n, EIO);
        const JournalBeginResult begun = journal.begin(before(), durable);
        fault::reset();
        const JournalFound found = inspect();
        EXPECT_FALSE(fs::exists(temp_path()));
        if (begun.outcome == JournalBegin::Written) {
          ASSERT_EQ(found.kind, JournalFound::Kind::Valid);
          EXPECT_EQ(found.image, before());
          ASSERT_EQ(journal.commit(false), 0);
        } else {
          EXPECT_EQ(begun.outcome, JournalBegin::Failed);
          EXPECT_EQ(begun.error, EIO);
          EXPECT_EQ(found.kind, JournalFound::Kind::None);
        }
        EXPECT_EQ(test::read_bytes(path), original);
      }
    }
  }
}

// A run killed just before a step: that step fails and so does every
// clean-up after it, so what is on disk is what the kill would leave.
TEST_F(Journal, KilledAtAnyStepOfBeginLeavesNoJournalOrAValidOne) {
  for (const Step& step : kBeginSteps) {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n));
      fault::reset();
      fault::fail_nth(step.op, n, EIO);
      for (int later = step.op == fault::Op::Unlink ? n + 1 : 2; later <= 4; ++later) {
        fault::fail_nth(fault::Op::Unlink, later, EIO);
      }
      journal.begin(before(), true);
      fault::reset();
      const JournalFound found = inspect();
      ASSERT_NE(found.kind, JournalFound::Kind::Damaged);
      ASSERT_NE(found.kind, JournalFound::Kind::Unreadable);
      if (found.kind == JournalFound::Kind::Valid) {
        EXPECT_EQ(found.image, before());
        ASSERT_EQ(journal.restore(found.image, true), 0);
      }
      EXPECT_EQ(test::read_bytes(path), original);
      // The next writer starts afresh whatever was left under the temporary name.
      ASSERT_EQ(journal.begin(before(), true).outcome, JournalBegin::Written);
      ASSERT_EQ(journal.commit(true), 0);
    }
  }
}

TEST_F(Journal, FailedRestoreKeepsTheJournalForTheNextRun) {
  for (const Step& step : kRestoreSteps) {
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(std::string(step.label) + " #" + std::to_string(n));
      test::write_bytes(path, original);
      ASSERT_EQ(journal.begin(before(), true).outcome, JournalBegin::Written);
      change_container();
      fault::reset();
      fault::fail_nth(step.op, n, EIO);
      const int err = journal.restore(before(), true);
      fault::reset();
      const JournalFound found = inspect();
      if (found.kind == JournalFound::Kind::Valid) {
        EXPECT_EQ(err, EIO);
        EXPECT_EQ(found.image, before());
        EXPECT_EQ(journal.restore(found.image, true), 0);
      } else {
        ASSERT_EQ(found.kind, JournalFound::Kind::None) << "only removal may end a journal";
      }
      EXPECT_EQ(test::read_bytes(path), original);
      EXPECT_EQ(inspect().kind, JournalFound::Kind::None);
    }
  }
}

TEST_F(Journal, FailedCommitKeepsTheJournal) {
  ASSERT_EQ(journal.begin(before(), false).outcome, JournalBegin::Written);
  fault::fail_nth(fault::Op::Unlink, 1, EIO);
  EXPECT_EQ(journal.commit(false), EIO);
  EXPECT_EQ(inspect().kind, JournalFound::Kind::Valid);
}

TEST(JournalProtection, DirectoryThatCannotTakeAFileIsNotProtected) {
  test::ScopedTmpfs tmpfs(1 << 20);
  if (!tmpfs.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string path = tmpfs.path() + "/lib";
  test::write_bytes(path, test::make_container(test::fake_image(kImage), blank_record()));
  ASSERT_TRUE(tmpfs.make_read_only());
  RollbackJournal journal(path);
  const JournalBeginResult begun = journal.begin({kImage, kImage + 5900, {}}, true);
  EXPECT_EQ(begun.outcome, JournalBegin::NotProtected);
  EXPECT_EQ(begun.error, EROFS);
  EXPECT_EQ(journal.inspect(kImage, kImage + 5900).kind, JournalFound::Kind::None);
}

TEST(JournalProtection, DirectoryWithoutWritePermissionIsNotProtected) {
  test::TempDir dir;
  const std::string sub = dir.file("shelf");
  fs::create_directory(sub);
  const std::string path = sub + "/lib";
  test::write_bytes(path, test::make_container(test::fake_image(kImage), blank_record()));
  fs::permissions(sub, fs::perms(0555));
  {
    // Root passes every access check: the case cannot arise for it.
    std::ofstream probe(sub + "/probe");
    if (probe) {
      fs::permissions(sub, fs::perms(0755));
      GTEST_SKIP() << "this user may write a read-only directory";
    }
  }
  const JournalBeginResult begun = RollbackJournal(path).begin({kImage, kImage + 5900, {}}, true);
  fs::permissions(sub, fs::perms(0755));
  EXPECT_EQ(begun.outcome, JournalBegin::NotProtected);
  EXPECT_EQ(begun.error, EACCES);
}

}  // namespace
}  // namespace zelmor

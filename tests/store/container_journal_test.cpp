// The journal as the container uses it: a change in place is journaled from
// its first step to its record write; a run that opens the container rolls an
// interrupted change back, or, when it may not write, reads the container as
// it was before the change and never changes it; a damaged journal is named
// and left alone, and then no change can begin.
#include "store/container_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr size_t kImage = 2000;

class ContainerJournaling : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("lib");
  const std::string journal_file = dir.file(".lib.zelmor-journal");
  const Bytes first = test::sample_text(300, 1);
  const Bytes second = test::sample_text(5000, 2);
  const Bytes original =
      test::build_container(test::fake_image(kImage), {test::stored_entry("A.TXT       ", first),
                                                       test::stored_entry("B.TXT       ", second)})
          .bytes;

  void SetUp() override {
    fault::reset();
    test::write_bytes(path, original);
  }
  void TearDown() override { fault::reset(); }

  JournalImage before_image() const {
    JournalImage image{static_cast<int64_t>(kImage), static_cast<int64_t>(original.size()), {}};
    std::copy_n(original.begin() + kImage, kRecordSize, image.old_record.begin());
    return image;
  }

  // What a run killed half-way through an import leaves: the journal, some
  // appended bytes and, when `record_written`, a record that counts them.
  Bytes interrupted_import(bool record_written) {
    EXPECT_EQ(RollbackJournal(path).begin(before_image(), false).outcome, JournalBegin::Written);
    Bytes changed = original;
    const Bytes more = test::sample_text(7000, 3);
    changed.insert(changed.end(), more.begin(), more.end());
    if (record_written) {
      file_record_type record = decode_record(before_image().old_record);
      record[1].offset += 7000;
      record[2].offset += 7000;
      record[3].name.assign("C.TXT       ");
      record[3].size = 7000;
      record[3].offset = 7000;
      const RecordBytes encoded = encode_record(record);
      std::copy(encoded.begin(), encoded.end(), changed.begin() + kImage);
    }
    test::write_bytes(path, changed);
    return changed;
  }

  // Entry k's bytes as a reader of `lib` finds them.
  Bytes read_entry(Container& lib, int k) const {
    const Bytes all = test::read_bytes(path);
    const int64_t start = lib.data_start(k);
    return Bytes(all.begin() + start, all.begin() + start + lib.file_record[k].size);
  }

  // The reason line of the run `f` ends; empty when it gives none or goes on.
  template <typename F>
  static std::string reason_of(F&& f) {
    try {
      f();
    } catch (const RunEnded& ended) {
      return ended.reason;
    }
    return {};
  }

  static bool noted(const std::vector<std::string>& notices, const std::string& part) {
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
};

TEST_F(ContainerJournaling, AnInterruptedChangeIsRolledBackWhenTheContainerIsOpened) {
  for (const bool record_written : {false, true}) {
    SCOPED_TRACE(record_written ? "record written" : "appended only");
    test::write_bytes(path, original);
    interrupted_import(record_written);
    Container lib(path, kImage);
    lib.read();
    EXPECT_EQ(test::read_bytes(path), original);
    EXPECT_FALSE(fs::exists(journal_file));
    EXPECT_EQ(lib.no_files, 2);
    EXPECT_EQ(read_entry(lib, 2), second);
    EXPECT_TRUE(noted(lib.notices().take(), "rolled back"));
  }
}

TEST_F(ContainerJournaling, WithoutAJournalOpeningSaysNothingAndChangesNothing) {
  Container lib(path, kImage);
  lib.read();
  EXPECT_EQ(lib.no_files, 2);
  EXPECT_TRUE(lib.notices().take().empty());
  EXPECT_EQ(test::read_bytes(path), original);
}

TEST_F(ContainerJournaling, ARunThatCannotWriteReadsAsTheJournalSaysAndChangesNothing) {
  const Bytes left = interrupted_import(true);
  const Bytes journal_bytes = test::read_bytes(journal_file);
  chmod(path.c_str(), 0444);
  Container lib(path, kImage);
  lib.read();
  EXPECT_EQ(lib.no_files, 2);
  EXPECT_EQ(lib.size(), static_cast<int64_t>(original.size()));
  EXPECT_EQ(read_entry(lib, 1), first);
  EXPECT_EQ(read_entry(lib, 2), second);
  EXPECT_TRUE(lib.reading_through_journal());
  EXPECT_TRUE(noted(lib.notices().take(), "needs a run with write access"));

  EXPECT_FALSE(lib.writable());
  EXPECT_TRUE(test::ends_run([&] { lib.before_change(); }, ExitCode::kWriteError));
  EXPECT_NE(reason_of([&] { lib.before_change(); }).find("needs a run with write access"),
            std::string::npos);
  EXPECT_EQ(test::read_bytes(path), left);
  EXPECT_EQ(test::read_bytes(journal_file), journal_bytes);

  // Once it may write, the next run finishes the recovery.
  chmod(path.c_str(), 0644);
  Container later(path, kImage);
  later.read();
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_FALSE(fs::exists(journal_file));
}

TEST_F(ContainerJournaling, ADamagedJournalIsNamedLeftAloneAndStopsEveryChange) {
  const Bytes left = interrupted_import(true);
  Bytes damaged = test::read_bytes(journal_file);
  damaged[100] ^= 1;
  test::write_bytes(journal_file, damaged);

  Container lib(path, kImage);
  lib.read();
  EXPECT_EQ(lib.no_files, 3) << "read as it stands";
  EXPECT_TRUE(noted(lib.notices().take(), journal_file + ": damaged journal left alone"));

  lib.file_record[1].description.assign("changed");
  EXPECT_TRUE(test::ends_run([&] { lib.write_changes(); }, ExitCode::kWriteError));
  EXPECT_EQ(reason_of([&] { lib.write_changes(); }), journal_file + ": File exists");
  EXPECT_EQ(test::read_bytes(path), left);
  EXPECT_EQ(test::read_bytes(journal_file), damaged);
}

TEST_F(ContainerJournaling, AChangeIsJournaledFromItsFirstStepToItsRecordWrite) {
  Container lib(path, kImage);
  lib.read();
  lib.before_change();
  RollbackJournal journal(path);
  const JournalFound found = journal.inspect(kImage, static_cast<int64_t>(original.size()));
  ASSERT_EQ(found.kind, JournalFound::Kind::Valid);
  EXPECT_EQ(found.image, before_image());

  lib.before_change();  // one journal for the whole change
  lib.note_appended(0);
  lib.file_record[2].description.assign("kept");
  lib.write();
  EXPECT_FALSE(fs::exists(journal_file));
  Container again(path, kImage);
  again.read();
  EXPECT_EQ(again.file_record[2].description.str(), "kept");
  EXPECT_TRUE(lib.notices().take().empty());
  EXPECT_TRUE(again.notices().take().empty());
}

TEST_F(ContainerJournaling, TheCataloguesWriteIsJournaledToo) {
  Container lib(path, kImage);
  lib.read();
  lib.file_record[1].description.assign("mine");
  fault::fail_nth(fault::Op::Write, 1, 101);  // the record write itself fails
  EXPECT_TRUE(test::ends_run([&] { lib.write_changes(); }));
  ASSERT_TRUE(fs::exists(journal_file)) << "left for the next run to roll back";
  Container next(path, kImage);
  next.read();
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_FALSE(fs::exists(journal_file));
}

TEST_F(ContainerJournaling, WhereNoJournalCanBeKeptTheChangeGoesOnAndSaysSoOnce) {
  Container lib(path, kImage);
  lib.read();
  fault::fail_nth(fault::Op::HostCreate, 1, EACCES);
  fault::fail_nth(fault::Op::HostCreate, 2, EACCES);
  lib.before_change();
  lib.file_record[1].description.assign("unprotected");
  lib.write();
  lib.write();
  const std::vector<std::string> notices = lib.notices().take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "zelmor: " + dir.path() +
                            ": cannot keep a journal there; this change is not protected against "
                            "a crash");
  Container again(path, kImage);
  again.read();
  EXPECT_EQ(again.file_record[1].description.str(), "unprotected");
}

TEST_F(ContainerJournaling, AJournalThatCannotBeWrittenStopsTheChangeBeforeItStarts) {
  Container lib(path, kImage);
  lib.read();
  fault::fail_nth(fault::Op::HostWrite, 1, EIO);
  fault::fail_nth(fault::Op::HostWrite, 2, EIO);
  lib.file_record[1].description.assign("never");
  EXPECT_TRUE(test::ends_run([&] { lib.write(); }, ExitCode::kWriteError));
  EXPECT_EQ(reason_of([&] { lib.write(); }), journal_file + ": Input/output error");
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_FALSE(fs::exists(journal_file));
  EXPECT_FALSE(fs::exists(dir.file(".lib.zelmor-journal-new")));
}

TEST_F(ContainerJournaling, AJournalThatCannotBeRemovedLeavesTheChangeToBeRolledBack) {
  Container lib(path, kImage);
  lib.read();
  lib.file_record[1].description.assign("undone");
  fault::fail_nth(fault::Op::Unlink, 2, EIO);  // the first removes no leftover temporary journal
  EXPECT_TRUE(test::ends_run([&] { lib.write(); }, ExitCode::kWriteError));
  EXPECT_TRUE(noted(lib.notices().take(), "the next run rolls this change back"));
  Container next(path, kImage);
  next.read();
  EXPECT_EQ(test::read_bytes(path), original);
}

}  // namespace
}  // namespace zelmor

// Compacting a library: the live texts in record order in a new file renamed
// over the old one, with the old one's mode and owner; at every step that
// can fail, the library left byte for byte as it was and no new file left
// behind; and killed at any step, the library as it was or compacted.
#include "store/compaction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/process/fault.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/ends_run.h"
#include "support/test_support.h"

namespace zelmor {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class Compaction : public ::testing::Test {
 protected:
  test::TempDir dir;
  Bytes image = test::fake_image(3000);
  std::string path = dir.file("lib");
  // The fixed name earlier versions made their new file under.
  std::string old_temp = dir.file(".lib.zelmor-compact");
  std::vector<Bytes> texts = {test::sample_text(5000, 1), test::sample_text(70000, 2),
                              test::sample_text(1, 3), test::sample_text(9000, 4)};
  std::optional<Container> lib;

  // A library of the four texts with the second and third removed.
  void SetUp() override {
    std::vector<test::StoredEntry> entries;
    for (size_t i = 0; i < texts.size(); ++i) {
      entries.push_back(test::stored_entry("T" + std::to_string(i) + ".TXT", texts[i]));
      entries.back().description = "text " + std::to_string(i);
      entries.back().text_colour = static_cast<uint8_t>(i);
      entries.back().marked_page = static_cast<uint16_t>(40000 + i);
    }
    test::write_bytes(path, test::build_library(image, entries).bytes);
    chmod(path.c_str(), 0751);
    bind();
    lib->remove_entry(3);
    lib->remove_entry(2);
    lib->write_or_end_run();
  }
  void TearDown() override { fault::reset(); }

  void bind() {
    lib.emplace(path, static_cast<int64_t>(image.size()));
    lib->read_or_end_run();
  }

  // The names beside the library that a compaction's new file takes.
  std::set<std::string> compaction_files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename();
      if (name.starts_with(".lib.zelmor-compact")) names.insert(name);
    }
    return names;
  }
};

TEST_F(Compaction, KeepsTheLiveTextsInRecordOrderAndEveryFieldButTheOffsets) {
  const file_record_type before = lib->entries().record();
  ASSERT_FALSE(test::end_code([&] { compact_or_end_run(*lib); }));
  bind();
  EXPECT_EQ(lib->size(), static_cast<int64_t>(image.size() + kRecordSize + test::kLibraryFront +
                                              texts[0].size() + texts[3].size()));
  const Bytes bytes = test::read_bytes(path);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin()));
  for (const auto& [k, text] : {std::pair{1, texts[0]}, std::pair{2, texts[3]}}) {
    const auto start = bytes.begin() + lib->entry_span(k).start;
    EXPECT_TRUE(std::equal(text.begin(), text.end(), start)) << k;
    Entry moved = lib->entry(k);
    moved.offset = before[k].offset;
    EXPECT_EQ(moved, before[k]) << "only the offset changes";
  }
  EXPECT_EQ(lib->entry(3), blank_record()[3]);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_TRUE(compaction_files().empty());
}

TEST_F(Compaction, KeepsAnOwnerOtherThanTheUserWhereThatIsAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
  bind();  // the reader holds the library as its owner now has it
  ASSERT_FALSE(test::end_code([&] { compact_or_end_run(*lib); }));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST_F(Compaction, ALibraryTheUserMayNotWriteIsRefusedBeforeAnything) {
  chmod(path.c_str(), 0555);
  bind();
  const Bytes before = test::read_bytes(path);
  EXPECT_TRUE(test::ends_run([&] { compact_or_end_run(*lib); }, ExitCode::kReadOnlyLibrary));
  EXPECT_EQ(test::read_bytes(path), before);
  EXPECT_TRUE(compaction_files().empty());
}

// Every failing step, counted through the fault seam: the first calls of
// each operation fail in turn until a compaction gets through.
TEST_F(Compaction, AFailureAtAnyStepLeavesTheLibraryUntouched) {
  const Bytes before = test::read_bytes(path);
  int failures = 0;
  for (const fault::Op op : {fault::Op::kHostOpen, fault::Op::kHostCreate, fault::Op::kKernelCopy,
                             fault::Op::kHostWrite, fault::Op::kSync, fault::Op::kRename}) {
    for (int n = 1;; ++n) {
      test::write_bytes(path, before);
      bind();
      fault::reset();
      fault::fail_nth(op, n, EIO);
      const auto code = test::end_code([&] { compact_or_end_run(*lib); });
      fault::reset();
      EXPECT_TRUE(compaction_files().empty()) << static_cast<int>(op) << " call " << n;
      if (!code) break;  // the n-th call never came: the compaction went through
      ++failures;
      EXPECT_EQ(*code, code_value(ExitCode::kWriteError));
      EXPECT_EQ(test::read_bytes(path), before) << static_cast<int>(op) << " call " << n;
    }
  }
  EXPECT_GE(failures, 6);
}

// No room for the new file ends as an import on a full disk does, with
// "insufficient disk space"; any other failure with "file write error".
TEST_F(Compaction, AFullDiskEndsWithInsufficientDiskSpace) {
  const Bytes before = test::read_bytes(path);
  struct Case {
    fault::Op op;
    int err;
    ExitCode code;
  };
  for (const Case& c : {Case{fault::Op::kKernelCopy, ENOSPC, ExitCode::kInsufficientDiskSpace},
                        Case{fault::Op::kHostWrite, ENOSPC, ExitCode::kInsufficientDiskSpace},
                        Case{fault::Op::kKernelCopy, EDQUOT, ExitCode::kInsufficientDiskSpace},
                        Case{fault::Op::kKernelCopy, EIO, ExitCode::kWriteError}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.err));
    test::write_bytes(path, before);
    bind();
    fault::reset();
    fault::fail_nth(c.op, 1, static_cast<int16_t>(c.err));
    EXPECT_TRUE(test::ends_run([&] { compact_or_end_run(*lib); }, c.code));
    fault::reset();
    EXPECT_EQ(test::read_bytes(path), before);
    EXPECT_TRUE(compaction_files().empty());
  }
}

// A record that cannot be laid out anew makes nothing: texts counted twice
// would make the new file larger than any offset reaches, and texts whose
// bytes cannot be told would be lost.
TEST_F(Compaction, ARecordWhoseTextsCannotAllBeToldApartIsRefusedAndTheFileUnchanged) {
  struct Case {
    const char* what;
    std::function<void(file_record_type&)> damage;
    std::string reason;
  };
  const Case cases[] = {
      {"the second entry on the first's bytes",
       [](file_record_type& r) {
         r[2].offset = r[1].offset;
         r[2].size = r[1].size;
       },
       "entries 1 and 2 overlap"},
      {"the second entry's bytes run into the first's",
       [](file_record_type& r) { r[2].offset = r[1].offset - 10; }, "entries 1 and 2 overlap"},
      {"an entry past the end", [](file_record_type& r) { r[2].size += 1; },
       "entry 2 lies outside the file"},
  };
  const Bytes good = test::read_bytes(path);
  for (const Case& c : cases) {
    test::write_bytes(path, good);
    test::edit_record(path, image.size(), c.damage);
    bind();
    const Bytes before = test::read_bytes(path);
    std::string reason;
    try {
      compact_or_end_run(*lib);
      ADD_FAILURE() << c.what << ": compacted";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.code, code_value(ExitCode::kReadError)) << c.what;
      reason = ended.reason;
    }
    EXPECT_EQ(reason, path + ": " + c.reason + "; not compacted") << c.what;
    EXPECT_EQ(test::read_bytes(path), before) << c.what;
    EXPECT_TRUE(compaction_files().empty()) << c.what;
  }
}

// Killed at each of its file operations in turn (crash points through the
// fault seam): the library is as it was or compacted, at every point and
// once the next writer has opened it, and that writer leaves nothing beside
// it. The points that left a new file behind are counted and printed.
TEST_F(Compaction, KilledAtAnyFileOperationTheLibraryIsAsItWasOrCompacted) {
  const Bytes before = test::read_bytes(path);
  lib.reset();
  const auto compact = [&] {
    Container running(path, static_cast<int64_t>(image.size()));
    (void)test::end_code([&] {
      running.read_or_end_run();
      compact_or_end_run(running);
    });
  };
  compact();
  const Bytes after = test::read_bytes(path);
  ASSERT_LT(after.size(), before.size());
  const auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    test::write_bytes(path, before);
    chmod(path.c_str(), 0751);
  };
  const auto beside = [&] {
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.path() != path;
    return files;
  };
  int as_before = 0, compacted = 0, new_files_left = 0;
  const test::CrashPoints points = test::for_each_crash_point(fresh, compact, [&](int n) {
    SCOPED_TRACE("killed at file operation " + std::to_string(n));
    const Bytes left = test::read_bytes(path);
    EXPECT_TRUE(left == before || left == after);
    new_files_left += beside() > 0;
    fault::reset();
    bind();  // the next writer, under the writers' lock
    FileLock lock;
    lib->lock_or_end_run(lock, FileLock::Mode::kExclusive, ExitCode::kWriteError);
    lib->reload_or_end_run();
    EXPECT_EQ(beside(), 0) << "left beside the library after the next writer";
    EXPECT_EQ(test::read_bytes(path), left);
    as_before += left == before;
    compacted += left == after;
    lib.reset();
  });
  EXPECT_TRUE(points.completed);
  EXPECT_GT(as_before, 0);
  EXPECT_GT(compacted, 0) << "the rename over the library is not the last file operation";
  std::printf("compaction crash points: %d; %d found as before, %d compacted, %d left a new file\n",
              points.deaths, as_before, compacted, new_files_left);
}

// The new file is made under a fresh name of the pattern; what a killed
// compaction left under it (or under the fixed name of earlier versions)
// the next writer removes, and only that: a file of another kind, of two
// names or of another user under such a name stays as it is.
TEST_F(Compaction, TheNextWriterRemovesOnlyAKilledCompactionsOwnNewFile) {
  const Bytes half = test::text_bytes("half a library");
  for (const char* left : {".lib.zelmor-compact.Kill3d", ".lib.zelmor-compact"}) {
    test::write_bytes(dir.file(left), half);
  }
  test::write_bytes(dir.file("mine"), half);
  ASSERT_EQ(symlink("mine", dir.file(".lib.zelmor-compact.L1nked").c_str()), 0);
  ASSERT_EQ(link(dir.file("mine").c_str(), dir.file(".lib.zelmor-compact.2Names").c_str()), 0);
  test::write_bytes(dir.file(".lib.zelmor-compact.short"), half);
  std::set<std::string> stays = {".lib.zelmor-compact.L1nked", ".lib.zelmor-compact.2Names",
                                 ".lib.zelmor-compact.short"};
  if (geteuid() == 0) {
    test::write_bytes(dir.file(".lib.zelmor-compact.N0tM1n"), half);
    ASSERT_EQ(chown(dir.file(".lib.zelmor-compact.N0tM1n").c_str(), 4321, 4321), 0);
    stays.insert(".lib.zelmor-compact.N0tM1n");
  }
  lib->reload_or_end_run();
  EXPECT_EQ(compaction_files(), stays);
  EXPECT_EQ(test::read_bytes(dir.file("mine")), half);
}

// Whatever someone put at the fixed name, or at any name beside the
// library, is never followed and never stands in the way.
TEST_F(Compaction, AFileOrLinkPlantedBesideTheLibraryStopsNoCompaction) {
  const std::string elsewhere = dir.file("elsewhere");
  test::write_bytes(elsewhere, test::text_bytes("someone's"));
  ASSERT_EQ(symlink(elsewhere.c_str(), old_temp.c_str()), 0);
  const Bytes before = test::read_bytes(path);
  ASSERT_FALSE(test::end_code([&] { compact_or_end_run(*lib); }));
  EXPECT_EQ(test::read_bytes(elsewhere), test::text_bytes("someone's"));
  EXPECT_TRUE(fs::is_symlink(old_temp));
  EXPECT_LT(test::read_bytes(path).size(), before.size());
  EXPECT_EQ(compaction_files(), std::set<std::string>{".lib.zelmor-compact"});
}

}  // namespace
}  // namespace zelmor

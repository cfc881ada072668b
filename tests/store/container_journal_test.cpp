// The journal as the container uses it: a change in place is journaled from
// its first step to its record write; a run that opens the container rolls an
// interrupted change back, or, when it may not write, reads the container as
// it was before the change and never changes it; a journal it cannot trust
// is named once and left alone, and stops nothing.
#include "store/container_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/host_file.h"
#include "platform/process/fault.h"
#include "platform/process/run_end.h"
#include "store/container.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/test_support.h"
#include "support/tmpfs.h"

namespace zelmor {
namespace container_journal_test {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The record starts in the middle of a sector: 2000 lies between 3 * 512 = 1536 and 4 * 512 =
// 2048, so its first 48 bytes share a sector with the end of the image. The test of torn sectors
// is built on these numbers.
constexpr size_t kImage = 2000;

// Members are initialised in the order they are declared, and later ones use earlier ones: path
// needs dir, and original needs first and second. Keep that order when adding a member.
class ContainerJournaling : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("lib");
  std::string journal_file;  // the journal an interrupted import left
  const Bytes first = test::sample_text(300, 1);
  const Bytes second = test::sample_text(5000, 2);
  const Bytes original =
      test::build_library(test::fake_image(kImage), {test::stored_entry("A.TXT       ", first),
                                                     test::stored_entry("B.TXT       ", second)})
          .bytes;

  void SetUp() override {
    // Reset before and after each test, so a failure armed but never reached in one test cannot
    // strike in another.
    fault::reset();
    test::write_bytes(path, original);
  }
  void TearDown() override { fault::reset(); }

  // The journal a writer should make for the untouched container. One test compares it byte for
  // byte with the journal Container writes, so the regions, their order and their bounds must
  // match the container's own.
  JournalImage before_image() const {
    JournalImage image;
    image.image_size = static_cast<int64_t>(kImage);
    image.old_size = static_cast<int64_t>(original.size());
    std::copy_n(original.begin() + kImage, kRecordSize, image.old_record.begin());
    // The header and the extension behind the record, which a change
    // rewrites in place.
    const auto front = original.begin() + kImage + kRecordSize;
    // Each region is its position in the file, its old bytes and its new bytes. The new bytes stay
    // empty here because they are known only once a change announces them.
    image.regions = {
        {static_cast<int64_t>(kImage + kRecordSize), Bytes(front, front + kHeaderSize), {}},
        {static_cast<int64_t>(kImage + kRecordSize + kHeaderSize),
         Bytes(front + kHeaderSize, front + test::kLibraryFront),
         {}}};
    // Device and inode are read at each call, so path must exist by then; the old bytes come from
    // original, whatever the file holds at that moment.
    struct stat st {};
    stat(path.c_str(), &st);
    image.device = st.st_dev;
    image.inode = st.st_ino;
    return image;
  }

  // Every file beside the container under a journal's name.
  std::vector<std::string> journals() const {
    std::vector<JournalFile> files;
    EXPECT_EQ(RollbackJournal(path).find(files), 0);
    std::vector<std::string> paths;
    for (const JournalFile& f : files) paths.push_back(f.path);
    return paths;
  }

  // What a run killed half-way through an import leaves: the journal, some
  // appended bytes and, when `record_written`, a record that counts them
  // (announced to the journal first, as a writer does).
  Bytes interrupted_import(bool record_written) {
    // The journal object goes out of scope without finishing the change, and its file stays
    // behind, just as after a kill.
    RollbackJournal journal(path);
    EXPECT_EQ(journal.begin(before_image(), false).outcome, JournalBegin::kWritten);
    // Kept because the object is gone when the tests later read, damage or remove the file.
    journal_file = journal.path();
    Bytes changed = original;
    const Bytes more = test::sample_text(7000, 3);
    changed.insert(changed.end(), more.begin(), more.end());
    if (record_written) {
      file_record_type record = decode_record(before_image().old_record);
      // Offsets count back from the end of the file, so 7000 appended bytes push every older text
      // that much further from it. B, at 5000, moves to 12000, while the new C ends the file and
      // its offset equals its size, 7000.
      record[1].offset += 7000;
      record[2].offset += 7000;
      record[3].name.assign("C.TXT       ");
      record[3].size = 7000;
      record[3].offset = 7000;
      const RecordBytes encoded = encode_record(record);
      // The header and the extension are announced as they stand (this
      // run wrote only the record).
      std::vector<Bytes> unchanged;
      for (const JournalRegion& r : before_image().regions) unchanged.push_back(r.old_bytes);
      // Without this step the record on disk would match neither the old nor the announced bytes,
      // and the journal would not know the change for its own.
      EXPECT_EQ(journal.announce(encoded, unchanged, false), 0);
      std::copy(encoded.begin(), encoded.end(), changed.begin() + kImage);
    }
    test::write_bytes(path, changed);
    return changed;
  }

  // Entry k's bytes as a reader of `lib` finds them.
  Bytes read_entry(Container& lib, int k) const {
    // Reads the raw file rather than asking the container for the text, so a wrong start or size
    // shows up as wrong bytes. Entries are numbered from 1.
    const Bytes all = test::read_bytes(path);
    const int64_t start = lib.entry_span(k).start;
    return Bytes(all.begin() + start, all.begin() + start + lib.entry(k).size);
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

  // Callers pass the result of take(), which also empties the container's list, so a test that
  // checks several things about its notices must keep them in a variable.
  static bool noted(const std::vector<std::string>& notices, const std::string& part) {
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
};

TEST_F(ContainerJournaling, AnInterruptedChangeIsRolledBackWhenTheContainerIsOpened) {
  // In the first case the old record still stands and the file is only 7000 bytes too long; in the
  // second the record lists three entries and must be put back as well.
  for (const bool record_written : {false, true}) {
    SCOPED_TRACE(record_written ? "record written" : "appended only");
    test::write_bytes(path, original);
    interrupted_import(record_written);
    Container lib(path, kImage);
    lib.read_or_end_run();
    // Comparing the whole file proves both the cut back to the old size and the restored record.
    EXPECT_EQ(test::read_bytes(path), original);
    EXPECT_FALSE(fs::exists(journal_file));
    EXPECT_EQ(lib.count(), 2);
    EXPECT_EQ(read_entry(lib, 2), second);
    EXPECT_TRUE(noted(lib.notices().take(), "rolled back"));
  }
}

TEST_F(ContainerJournaling, WithoutAJournalOpeningSaysNothingAndChangesNothing) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  EXPECT_EQ(lib.count(), 2);
  EXPECT_TRUE(lib.notices().take().empty());
  EXPECT_EQ(test::read_bytes(path), original);
}

TEST_F(ContainerJournaling, ARunThatCannotWriteReadsAsTheJournalSaysAndChangesNothing) {
  const Bytes left = interrupted_import(true);
  const Bytes journal_bytes = test::read_bytes(journal_file);
  // Removing the write bits makes the container read-only even for the superuser, so the test also
  // holds when run as root.
  chmod(path.c_str(), 0444);
  Container lib(path, kImage);
  lib.read_or_end_run();
  EXPECT_EQ(lib.count(), 2);
  // The size must be the journal's, not the file's. Offsets count back from the end, so with the
  // real end B would be looked for 7000 bytes too late.
  EXPECT_EQ(lib.size(), static_cast<int64_t>(original.size()));
  EXPECT_EQ(read_entry(lib, 1), first);
  EXPECT_EQ(read_entry(lib, 2), second);
  EXPECT_TRUE(lib.reading_through_journal());
  EXPECT_TRUE(noted(lib.notices().take(), "needs a run with write access"));

  EXPECT_FALSE(lib.writable());
  EXPECT_TRUE(test::ends_run([&] { lib.before_change_or_end_run(); }, ExitCode::kWriteError));
  // Asked a second time, the refusal is repeated; the first refused call does not leave the
  // container open to change.
  EXPECT_NE(
      reason_of([&] { lib.before_change_or_end_run(); }).find("needs a run with write access"),
      std::string::npos);
  EXPECT_EQ(test::read_bytes(path), left);
  EXPECT_EQ(test::read_bytes(journal_file), journal_bytes);

  // Once it may write, the next run finishes the recovery.
  chmod(path.c_str(), 0644);
  Container later(path, kImage);
  later.read_or_end_run();
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_FALSE(fs::exists(journal_file));
}

TEST_F(ContainerJournaling, AForeignJournalIsNamedOnceLeftAloneAndStopsNothing) {
  const Bytes left = interrupted_import(true);
  Bytes damaged = test::read_bytes(journal_file);
  // One flipped bit is enough to make the journal count as damaged; everything else about it still
  // fits this container.
  damaged[100] ^= 1;
  test::write_bytes(journal_file, damaged);

  Container lib(path, kImage);
  lib.read_or_end_run();
  // With no rollback the interrupted import's record counts as it stands, so C is listed too.
  EXPECT_EQ(lib.count(), 3) << "read as it stands";
  lib.reload_or_end_run();  // a second look names it no second time
  std::vector<std::string> notices = lib.notices().take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "zelmor: " + journal_file + ": not a journal of this library (damaged); left alone");

  lib.set_description(1, "changed");
  // The later change goes through although the damaged journal still lies beside the container.
  lib.write_changes_or_end_run();
  EXPECT_TRUE(lib.notices().take().empty());
  Container again(path, kImage);
  again.read_or_end_run();
  EXPECT_EQ(again.entry(1).description.str(), "changed");
  EXPECT_EQ(test::read_bytes(journal_file), damaged);
  // The size still includes the 7000 appended bytes: nothing was cut back on the word of the
  // damaged journal.
  EXPECT_EQ(static_cast<int64_t>(test::read_bytes(path).size()), static_cast<int64_t>(left.size()));
}

TEST_F(ContainerJournaling, AJournalOfAnotherUserIsNotRestored) {
  // Only appended bytes are left here, so obeying the journal would show at once as a file 7000
  // bytes shorter.
  const Bytes left = interrupted_import(false);
  // Root may give a file away; anyone else cannot make the case.
  if (chown(journal_file.c_str(), 54321, 54321) != 0) GTEST_SKIP() << "cannot chown here";
  Container lib(path, kImage);
  lib.read_or_end_run();
  EXPECT_EQ(test::read_bytes(path), left) << "not truncated to what a stranger says";
  EXPECT_TRUE(fs::exists(journal_file));
  const std::vector<std::string> notices = lib.notices().take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("(owned by another user); left alone"), std::string::npos);
}

TEST_F(ContainerJournaling, AJournalAtALinkIsNeverFollowed) {
  const std::string victim = dir.file("thesis.pdf");
  // The target holds a valid journal for this very container, so only the link itself can be the
  // reason for refusing it.
  test::write_bytes(victim, encode_journal(before_image()));  // even one that would pass
  fs::create_symlink(victim, dir.file(".lib.zelmor-journal.AAAAAA"));
  fs::create_symlink(victim, dir.file(".lib.zelmor-journal"));
  Container lib(path, kImage);
  lib.read_or_end_run();
  lib.set_description(1, "mine");
  lib.write_changes_or_end_run();
  // before_image() takes the inode afresh, so this also relies on the write having changed the
  // container in place instead of replacing it with a new file.
  EXPECT_EQ(test::read_bytes(victim), encode_journal(before_image()));
  EXPECT_TRUE(fs::is_symlink(dir.file(".lib.zelmor-journal")));
  // The link without a tail was created second but is named first; the other is only counted.
  EXPECT_EQ(lib.notices().take(),
            std::vector<std::string>{"zelmor: " + dir.file(".lib.zelmor-journal") +
                                     ": not a journal of this library (a symbolic link); left "
                                     "alone, as is 1 more file named like its journals"});
}

// Anyone who may write the directory can plant thousands of files under
// journal names: they are named in one line, the first and how many more.
TEST_F(ContainerJournaling, ManyForeignFilesAreNamedInOneLine) {
  const std::string victim = dir.file("thesis.pdf");
  test::write_bytes(victim, test::text_bytes("precious"));
  for (int i = 0; i < 300; ++i) {
    char tail[8];
    // The tail is a letter and five digits, A00000 to A00299: six characters and the closing null,
    // which fit in the eight bytes.
    std::snprintf(tail, sizeof tail, "A%05d", i);
    fs::create_symlink(victim, dir.file(std::string(".lib.zelmor-journal.") + tail));
  }
  Container lib(path, kImage);
  lib.read_or_end_run();
  lib.set_description(1, "mine");
  lib.write_changes_or_end_run();
  // Opening, writing and reloading each give a chance to name the files again, yet one line must
  // remain: the first name and 300 - 1 = 299 more.
  lib.reload_or_end_run();
  EXPECT_EQ(lib.notices().take(),
            std::vector<std::string>{"zelmor: " + dir.file(".lib.zelmor-journal.A00000") +
                                     ": not a journal of this library (a symbolic link); left "
                                     "alone, as are 299 more files named like its journals"});
  EXPECT_EQ(test::read_bytes(victim), test::text_bytes("precious"));
}

// The writes in place cut short by a kill or a power cut: each sector of
// the record, the header and the extension as before or as announced, in
// any mix. The journal holds both, so the next run knows it for its change
// and rolls it back; a sector that is neither is not its change.
TEST_F(ContainerJournaling, WritesInPlaceCutShortAtAnySectorAreRolledBack) {
  const JournalImage image = before_image();
  Bytes changed = original;
  // A step of 97 is shorter than a sector, so every full sector gets several changed bytes and its
  // old and new states can be told apart. The start is always flipped, which covers the 48 bytes
  // of the record's first, partial sector.
  const auto flip = [&changed](size_t from, size_t to) {
    for (size_t at = from; at < to; at += 97) changed[at] ^= 0x5A;
  };
  const size_t header_at = kImage + kRecordSize, extension_at = header_at + kHeaderSize;
  flip(kImage, header_at);
  flip(header_at, extension_at);
  flip(extension_at, extension_at + kExtensionSize);
  RecordBytes new_record{};
  std::copy_n(changed.begin() + kImage, kRecordSize, new_record.begin());
  // The new regions stand in the same order as in before_image(), the header and then the
  // extension, because they are announced by position.
  const std::vector<Bytes> new_regions = {
      Bytes(changed.begin() + header_at, changed.begin() + extension_at),
      Bytes(changed.begin() + extension_at, changed.begin() + extension_at + kExtensionSize)};
  const struct {
    const char* what;
    std::vector<std::pair<size_t, size_t>> new_ranges;  // file positions holding new bytes
    bool rolled_back;
  } rows[] = {
      // Sectors are 512 bytes of the file; the record starts at 2000.
      {"the record cut at a sector", {{kImage, 2048}}, true},
      {"the record whole, the extension cut", {{kImage, 24 * 512}}, true},
      {"sectors out of order", {{4 * 512, 6 * 512}, {30 * 512, 32 * 512}}, true},
      {"a sector torn inside", {{kImage, 2200}}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::write_bytes(path, original);
    RollbackJournal journal(path);
    ASSERT_EQ(journal.begin(image, false).outcome, JournalBegin::kWritten);
    ASSERT_EQ(journal.announce(new_record, new_regions, false), 0);
    Bytes torn = original;
    for (const auto& [from, to] : row.new_ranges) {
      std::copy(changed.begin() + from, changed.begin() + to, torn.begin() + from);
    }
    test::write_bytes(path, torn);
    Container lib(path, kImage);
    lib.read_or_end_run();
    EXPECT_EQ(test::read_bytes(path), row.rolled_back ? original : torn);
    EXPECT_EQ(journals().empty(), row.rolled_back);
    // A refused journal stays on disk; it is removed so that a following row finds only its own.
    for (const std::string& left : journals()) fs::remove(left);
  }
}

TEST_F(ContainerJournaling, AJournalOfTheEarlierFormatIsStillRestored) {
  const Bytes changed = interrupted_import(false);
  // The journal in the present format must go, or it could do the restoring and the test would
  // prove nothing.
  fs::remove(journal_file);
  // The earlier format under its fixed name, as a run before this version left it.
  const JournalImage image = before_image();
  Bytes old(kJournal1Size);
  // Writes the value with its lowest byte first: 2000 is 0x7D0 and becomes D0 07 followed by six
  // zeros.
  const auto put = [&](size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) old[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::copy_n("ZELMORJ1", 8, old.begin());
  put(8, static_cast<uint64_t>(image.image_size));
  put(16, static_cast<uint64_t>(image.old_size));
  std::copy(image.old_record.begin(), image.old_record.end(), old.begin() + 24);
  uint64_t hash = 0xcbf29ce484222325ull;
  // The hash covers the bytes before its own field: 24 of marker and sizes, then 5900 of record,
  // 5924 in all.
  for (size_t i = 0; i < 5924; ++i) hash = (hash ^ old[i]) * 0x100000001b3ull;
  put(5924, hash);
  test::write_bytes(dir.file(".lib.zelmor-journal"), old);
  chmod(dir.file(".lib.zelmor-journal").c_str(), 0600);
  test::write_bytes(dir.file(".lib.zelmor-journal-new"), test::text_bytes("ZELMORJ1 half"));
  chmod(dir.file(".lib.zelmor-journal-new").c_str(), 0600);
  Container lib(path, kImage);
  lib.read_or_end_run();
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_TRUE(journals().empty()) << "the old temporary name is cleared too";
  EXPECT_TRUE(noted(lib.notices().take(), "rolled back"));
}

TEST_F(ContainerJournaling, AnUnfinishedJournalOfTheOwnerIsRemovedAStrangersIsNot) {
  const std::string mine = dir.file(".lib.zelmor-journal-new.Ab3xY9");
  const std::string theirs = dir.file(".lib.zelmor-journal-new.Zz9yX8");
  test::write_bytes(mine, test::text_bytes("ZELMORJ2 ha"));
  test::write_bytes(theirs, test::text_bytes("ZELMORJ2 ha"));
  chmod(mine.c_str(), 0600);
  chmod(theirs.c_str(), 0600);
  // Without the right to give files away the stranger's half is left out, but the owner's half is
  // still tested.
  const bool stranger = chown(theirs.c_str(), 54321, 54321) == 0;
  Container lib(path, kImage);
  lib.read_or_end_run();
  EXPECT_FALSE(fs::exists(mine)) << "a writer died while writing it";
  if (stranger) {
    EXPECT_TRUE(fs::exists(theirs));
    EXPECT_TRUE(noted(lib.notices().take(), theirs + ": not a journal of this library"));
  }
  EXPECT_EQ(test::read_bytes(path), original);
}

TEST_F(ContainerJournaling, OnAFullDiskARecordOnlyChangeGoesOnUnprotected) {
  test::ScopedTmpfs disk(1 << 20);
  if (!disk.available()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string on_disk = disk.path() + "/lib";
  test::write_bytes(on_disk, original);
  Container lib(on_disk, kImage);
  lib.read_or_end_run();
  // Filled only after the container is in place: the change rewrites bytes that already have their
  // room, while a journal would need more.
  test::fill_up(disk.path());
  lib.set_description(2, "kept");
  lib.write_changes_or_end_run();
  lib.set_description(1, "also kept");
  lib.write_changes_or_end_run();
  const std::vector<std::string> notices = lib.notices().take();
  // Two changes went unprotected, but the run says so once.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "zelmor: " + disk.path() +
                            ": no room for a journal; this change is not protected against a "
                            "crash");
  Container again(on_disk, kImage);
  again.read_or_end_run();
  EXPECT_EQ(again.entry(2).description.str(), "kept");
  EXPECT_EQ(again.entry(1).description.str(), "also kept");
  // journals() looks beside path, not on the small disk, so the search is made here directly.
  std::vector<JournalFile> left;
  EXPECT_EQ(RollbackJournal(on_disk).find(left), 0);
  EXPECT_TRUE(left.empty());
}

TEST_F(ContainerJournaling, AChangeIsJournaledFromItsFirstStepToItsRecordWrite) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  lib.before_change_or_end_run();
  ASSERT_EQ(journals().size(), 1u);
  // Nothing has been announced yet, so the journal holds only the old state.
  EXPECT_EQ(test::read_bytes(journals()[0]), encode_journal(before_image()));

  lib.before_change_or_end_run();  // one journal for the whole change
  EXPECT_EQ(journals().size(), 1u);
  lib.note_appended(0);
  lib.set_description(2, "kept");
  lib.write_or_end_run();
  EXPECT_TRUE(journals().empty());
  Container again(path, kImage);
  again.read_or_end_run();
  EXPECT_EQ(again.entry(2).description.str(), "kept");
  EXPECT_TRUE(lib.notices().take().empty());
  EXPECT_TRUE(again.notices().take().empty());
}

TEST_F(ContainerJournaling, TheCataloguesWriteIsJournaledToo) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  lib.set_description(1, "mine");
  // kWrite counts writes to the container and kHostWrite those to the journal, so the journal is
  // already complete when this failure strikes.
  fault::fail_nth(fault::Op::kWrite, 1, 101);  // the record write itself fails
  EXPECT_TRUE(test::ends_run([&] { lib.write_changes_or_end_run(); }));
  ASSERT_EQ(journals().size(), 1u) << "left for the next run to roll back";
  Container next(path, kImage);
  next.read_or_end_run();
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_TRUE(journals().empty());
}

TEST_F(ContainerJournaling, WhereNoJournalCanBeKeptTheChangeGoesOnAndSaysSoOnce) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  // A refused creation lets the change go on without protection, unlike a journal that is created
  // but cannot be written, which ends the run.
  fault::fail_nth(fault::Op::kHostCreate, 1, EACCES);
  fault::fail_nth(fault::Op::kHostCreate, 2, EACCES);
  lib.before_change_or_end_run();
  lib.set_description(1, "unprotected");
  lib.write_or_end_run();
  lib.write_or_end_run();
  const std::vector<std::string> notices = lib.notices().take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "zelmor: " + dir.path() +
                            ": cannot keep a journal there; this change is not protected against "
                            "a crash");
  Container again(path, kImage);
  again.read_or_end_run();
  EXPECT_EQ(again.entry(1).description.str(), "unprotected");
}

TEST_F(ContainerJournaling, AJournalThatCannotBeWrittenStopsTheChangeBeforeItStarts) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  fault::fail_nth(fault::Op::kHostWrite, 1, EIO);
  // The write is tried twice below, once for its exit code and once for its reason, so two
  // failures are armed.
  fault::fail_nth(fault::Op::kHostWrite, 2, EIO);
  lib.set_description(1, "never");
  EXPECT_TRUE(test::ends_run([&] { lib.write_or_end_run(); }, ExitCode::kWriteError));
  const std::string reason = reason_of([&] { lib.write_or_end_run(); });
  // Only the start of the name is compared, since its tail is not known to the test. The name
  // shows that the failure struck before the journal got its final name.
  EXPECT_EQ(reason.rfind(dir.file(".lib.zelmor-journal-new.")), 0u) << reason;
  EXPECT_NE(reason.find(": Input/output error"), std::string::npos) << reason;
  EXPECT_EQ(test::read_bytes(path), original);
  EXPECT_TRUE(journals().empty());
}

TEST_F(ContainerJournaling, AJournalThatCannotBeRemovedLeavesTheChangeToBeRolledBack) {
  Container lib(path, kImage);
  lib.read_or_end_run();
  lib.set_description(1, "undone");
  // Removing the journal is what completes a change. The record is already written when this
  // fails, but with the journal still there the next run takes the change for an interrupted one
  // and undoes it.
  fault::fail_nth(fault::Op::kUnlink, 1, EIO);
  EXPECT_TRUE(test::ends_run([&] { lib.write_or_end_run(); }, ExitCode::kWriteError));
  EXPECT_TRUE(noted(lib.notices().take(), "the next run rolls this change back"));
  Container next(path, kImage);
  next.read_or_end_run();
  EXPECT_EQ(test::read_bytes(path), original);
}

}  // namespace
}  // namespace container_journal_test
}  // namespace zelmor

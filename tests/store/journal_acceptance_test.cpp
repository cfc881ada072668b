// Which journal files are trusted: the owner, mode, links, type, identity
// and record rules, one row each, judged for any running user (the user is
// a parameter, so the rows for strangers run as root too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/journal.h"

namespace zelmor {
namespace journal_acceptance_test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned kOwner = 1000, kMember = 1001, kStranger = 2000, kRoot = 0;
constexpr unsigned kGroup = 100, kOtherGroup = 200;
constexpr int64_t kImage = 4096;

RecordBytes record_with(uint8_t mark) {
  RecordBytes record{};
  record[0] = mark;
  return record;
}

// The world of one row: a container, a journal file beside it, its bytes,
// and who runs.
struct World {
  ContainerState container;
  host::FileFacts journal;
  JournalImage image;
  unsigned running = kOwner;
  std::function<Bytes(const World&)> bytes = [](const World& w) { return encode_journal(w.image); };

  World() {
    container.file = {7, 4242, 1, kOwner, kGroup, 0700, true, false, kImage + 5900 + 300};
    container.image_size = kImage;
    container.record = record_with(1);
    journal = {7, 99, 1, kOwner, kGroup, 0600, true, false, static_cast<int64_t>(kJournalSize)};
    image = {kImage, kImage + 5900, record_with(1), 7, 4242, 0, false};
  }
};

// The earlier format, as runs before this one wrote it.
Bytes old_format(const JournalImage& image) {
  Bytes bytes(kOldJournalSize);
  const auto put = [&](size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::copy_n("ZELMORJ1", 8, bytes.begin());
  put(8, static_cast<uint64_t>(image.image_size));
  put(16, static_cast<uint64_t>(image.old_size));
  std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + 24);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < 5924; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  put(5924, hash);
  return bytes;
}

struct Row {
  const char* label;
  std::function<void(World&)> make;
  const char* why;  // empty: trusted
};

const Row kRows[] = {
    {"the owner's own", [](World&) {}, ""},
    {"a symbolic link", [](World& w) { w.journal.symlink = true, w.journal.regular = false; },
     "a symbolic link"},
    {"a FIFO", [](World& w) { w.journal.regular = false; }, "not a regular file"},
    {"a second link", [](World& w) { w.journal.links = 2; }, "more than one link to it"},
    {"no link left", [](World& w) { w.journal.links = 0; }, "more than one link to it"},
    {"a stranger's, private library",
     [](World& w) { w.journal.uid = kStranger, w.journal.gid = kOtherGroup; },
     "owned by another user"},
    {"a stranger's in the library's group, library not group-writable",
     [](World& w) {
       w.container.file.mode = 0750;
       w.journal.uid = kMember;
     },
     "owned by another user"},
    {"a member's, group library",
     [](World& w) {
       w.container.file.mode = 0770;
       w.journal.uid = kMember;
     },
     ""},
    {"a stranger's with another group, group library",
     [](World& w) {
       w.container.file.mode = 0770;
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     "owned by another user"},
    {"the running user's, somebody else's library",
     [](World& w) {
       w.container.file.mode = 0777;
       w.running = kStranger;
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     ""},
    {"the owner's, run by another user",
     [](World& w) {
       w.container.file.mode = 0755;
       w.running = kStranger;
     },
     ""},
    {"a stranger's, run by root",
     [](World& w) {
       w.running = kRoot;
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     "owned by another user"},
    {"group-writable", [](World& w) { w.journal.mode = 0660; }, "writable by others"},
    {"world-writable", [](World& w) { w.journal.mode = 0602; }, "writable by others"},
    {"readable by all", [](World& w) { w.journal.mode = 0644; }, ""},
    {"another device", [](World& w) { w.image.device = 8; }, "written for another file"},
    {"another inode", [](World& w) { w.image.inode = 4243; }, "written for another file"},
    {"a record on disk it does not expect", [](World& w) { w.container.record = record_with(2); },
     "does not fit the library as it stands"},
    {"the record its change announced",
     [](World& w) {
       w.container.record = record_with(2);
       w.image.new_record_hash = record_hash(record_with(2));
     },
     ""},
    {"another record than the one announced",
     [](World& w) {
       w.container.record = record_with(3);
       w.container.record[5899] = 3;  // in the last sector: no write cut short
       w.image.new_record_hash = record_hash(record_with(2));
     },
     "does not fit the library as it stands"},
    // The announced record differs from the old one before and after the
    // sector start at 512 bytes into the record (the image is 8 sectors).
    {"the announced record cut short where a sector begins",
     [](World& w) {
       RecordBytes announced = record_with(2);
       announced[5000] = 2;
       w.image.new_record_hash = record_hash(announced);
       w.container.record = record_with(2);  // its first page only
     },
     ""},
    {"a record cut short but not announced", [](World& w) { w.container.record = record_with(2); },
     "does not fit the library as it stands"},
    {"a record unlike the old one in its last sector",
     [](World& w) {
       RecordBytes announced = record_with(2);
       announced[5000] = 2;
       w.image.new_record_hash = record_hash(announced);
       w.container.record = record_with(2);
       w.container.record[5899] = 3;
     },
     "does not fit the library as it stands"},
    {"another image size", [](World& w) { w.image.image_size = kImage + 1; },
     "does not fit the library as it stands"},
    {"an old size beyond the container", [](World& w) { w.image.old_size += 301; },
     "does not fit the library as it stands"},
    {"an old size inside the record", [](World& w) { w.image.old_size = kImage + 5899; },
     "does not fit the library as it stands"},
    {"a checksum that does not match",
     [](World& w) {
       w.bytes = [](const World& w2) {
         Bytes b = encode_journal(w2.image);
         b[100] ^= 1;
         return b;
       };
     },
     "damaged"},
    {"one byte short",
     [](World& w) {
       w.bytes = [](const World& w2) {
         Bytes b = encode_journal(w2.image);
         b.pop_back();
         return b;
       };
     },
     "damaged"},
    {"empty", [](World& w) { w.bytes = [](const World&) { return Bytes{}; }; }, "damaged"},
    {"the earlier format, the owner's",
     [](World& w) { w.bytes = [](const World& w2) { return old_format(w2.image); }; }, ""},
    {"the earlier format, a stranger's",
     [](World& w) {
       w.bytes = [](const World& w2) { return old_format(w2.image); };
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     "owned by another user"},
    {"the earlier format, writable by others",
     [](World& w) {
       w.bytes = [](const World& w2) { return old_format(w2.image); };
       w.journal.mode = 0666;
     },
     "writable by others"},
};

TEST(JournalAcceptance, EachRuleDecidesItsRow) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    World world;
    row.make(world);
    const JournalVerdict verdict =
        judge_journal(world.journal, world.bytes(world), world.container, world.running);
    EXPECT_EQ(verdict.why, row.why);
    EXPECT_EQ(verdict.trusted, std::string(row.why).empty());
    if (verdict.trusted) {
      EXPECT_EQ(verdict.image.old_size, world.image.old_size);
      EXPECT_EQ(verdict.image.old_record, world.image.old_record);
    }
  }
}

}  // namespace
}  // namespace journal_acceptance_test
}  // namespace zelmor

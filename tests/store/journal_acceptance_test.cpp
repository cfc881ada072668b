// Which journal files are trusted: the owner, mode, links, type, identity
// and record rules, one row each, judged for any running user (the user is
// a parameter, so the rows for strangers run as root too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/journal.h"

namespace zelmor {
namespace journal_acceptance_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Plain numbers handed to the judgement, so no such accounts need to exist. A journal keeps kGroup
// unless its row changes gid: a "member's" file differs from the owner's in uid alone.
constexpr unsigned kOwner = 1000, kMember = 1001, kStranger = 2000, kRoot = 0;
constexpr unsigned kGroup = 100, kOtherGroup = 200;
// A multiple of 512, so the record starts on a sector boundary and sector n of the record is also
// a whole sector of the file. sectors_mixed and the rows for torn writes depend on that.
constexpr int64_t kImage = 4096;

// Only the first byte carries the mark, so two such records differ in their first sector and agree
// from byte 512 on.
RecordBytes record_with(uint8_t mark) {
  RecordBytes record{};
  record[0] = mark;
  return record;
}

// The header's place behind the record, as the journal holds it besides
// the record: 64 bytes, all `mark`.
constexpr int64_t kHeaderAt = kImage + 5900;
Bytes header_with(uint8_t mark) {
  return Bytes(64, mark);
}

// The world of one row: a container, a journal file beside it, its bytes,
// and who runs.
struct World {
  // The defaults describe a journal that is trusted. A row changes as little as it needs, so its
  // verdict can be put down to that change.
  ContainerState container;
  Bytes header_on_disk = header_with(1);
  host::FileFacts journal;
  JournalImage image;
  unsigned running = kOwner;
  // Called after the row's change, and given the world as an argument, so changes to `image` reach
  // the encoded bytes. Rows replace it to damage the bytes or to use an earlier format.
  std::function<Bytes(const World&)> bytes = [](const World& w) { return encode_journal(w.image); };

  World() {
    // Device 7 and inode 4242 are the identity the image repeats below. The file has 300 bytes
    // behind the record, 236 more than the old size covers, as a change that had begun appending
    // would leave it.
    container.file = {7, 4242, 1, kOwner, kGroup, 0700, true, false, kImage + 5900 + 300};
    container.image_size = kImage;
    container.record = record_with(1);
    journal = {7, 99, 1, kOwner, kGroup, 0600, true, false, 6000};
    image.image_size = kImage;
    image.old_record = record_with(1);
    image.device = 7;
    image.inode = 4242;
    // Ends exactly where the 64 header bytes end; one byte less and the region lies outside the
    // old container, which a row below tries.
    image.old_size = kImage + 5900 + 64;
    // The empty last member means that no new bytes are announced, so only the old header is
    // expected on disk.
    image.regions = {{kHeaderAt, header_with(1), {}}};
  }
  // The judgement reads the container's bytes through this: the header's
  // place as it stands, nothing elsewhere.
  ContainerState state() const {
    // The lambda holds its own copy of the header and does not refer back to this World. A read of
    // any other position or length gives no bytes.
    ContainerState state = container;
    state.read_at = [header = header_on_disk](int64_t position, size_t count) {
      return position == kHeaderAt && count == header.size() ? header : Bytes{};
    };
    return state;
  }
  // The change announces `record` and `header` as what it writes.
  void announce(const RecordBytes& record, const Bytes& header) {
    // Record and header are announced together; the disk is left alone, so each row sets
    // separately what had already been written.
    image.new_record = record;
    image.regions[0].new_bytes = header;
  }
};

// `record` with its sectors (512 bytes from the record's start, which lies
// on a sector boundary) taken from `other` where `from_other` says.
RecordBytes sectors_mixed(RecordBytes record, const RecordBytes& other,
                          const std::vector<int>& from_other) {
  // The last sector is short: sector 11 starts at 5632 and the record ends at 5900, so the end is
  // capped and 268 bytes are copied.
  for (const int sector : from_other) {
    const size_t from = static_cast<size_t>(sector) * 512;
    std::copy(other.begin() + from, other.begin() + std::min(from + 512, kRecordSize),
              record.begin() + from);
  }
  return record;
}

// A record differing from record_with(1) in every sector.
RecordBytes in_every_sector(uint8_t mark) {
  // Twelve sectors get a mark at their eighth byte; the last lands at 5632 + 7 = 5639, still
  // inside the record. Without it a mix of sectors would look the same as the old record in most
  // places.
  RecordBytes record = record_with(mark);
  for (size_t at = 0; at < kRecordSize; at += 512) record[at + 7] = mark;
  return record;
}

// Least significant byte first, whatever the byte order of the machine running the test.
void put64(Bytes& bytes, size_t at, uint64_t v) {
  for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// 64-bit FNV-1a: the byte is mixed in before the multiplication, which wraps modulo 2^64 as
// unsigned arithmetic does.
uint64_t fnv1a64(const Bytes& bytes, size_t n) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// The earlier formats, as runs before this one wrote them (docs/FORMAT.md).
Bytes format1(const JournalImage& image) {
  // The record fills 24 to 5923 and the hash of everything before it stands at 5924. There is no
  // device or inode here, so a format 1 journal cannot be checked for belonging to this file.
  Bytes bytes(kJournal1Size);
  std::copy_n("ZELMORJ1", 8, bytes.begin());
  put64(bytes, 8, static_cast<uint64_t>(image.image_size));
  put64(bytes, 16, static_cast<uint64_t>(image.old_size));
  std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + 24);
  put64(bytes, 5924, fnv1a64(bytes, 5924));
  return bytes;
}
Bytes format2(const JournalImage& image, const std::optional<RecordBytes>& announced) {
  // Device and inode push the record to 40 through 5939. The hash of the announced record follows
  // at 5940 and stays zero when nothing was announced; the closing hash covers that field too.
  Bytes bytes(kJournal2Size);
  std::copy_n("ZELMORJ2", 8, bytes.begin());
  put64(bytes, 8, static_cast<uint64_t>(image.image_size));
  put64(bytes, 16, static_cast<uint64_t>(image.old_size));
  put64(bytes, 24, image.device);
  put64(bytes, 32, image.inode);
  std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + 40);
  if (announced) put64(bytes, 5940, record_hash(*announced));
  put64(bytes, 5948, fnv1a64(bytes, 5948));
  return bytes;
}

// `make` turns a fresh World into the row's case; `why` must equal the verdict's reason word for
// word.
struct Row {
  const char* label;
  std::function<void(World&)> make;
  const char* why;  // empty: trusted
};

// Ownership and mode come first, then identity, contents and damage, then the earlier formats.
// Neighbouring rows often differ in one fact, which shows where the rule's border runs.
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
       // 0750 lets the group read but not write, so sharing the library's group does not entitle a
       // member to leave a journal.
       w.container.file.mode = 0750;
       w.journal.uid = kMember;
     },
     "owned by another user"},
    {"a member's, group library",
     [](World& w) {
       // With the group's write bit set, a journal owned by another user counts as long as its
       // group is the library's, as it is here.
       w.container.file.mode = 0770;
       w.journal.uid = kMember;
     },
     ""},
    {"a stranger's with another group, group library",
     [](World& w) {
       // The library is as open as in the row before; only the journal's group no longer matches.
       w.container.file.mode = 0770;
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     "owned by another user"},
    {"the running user's, somebody else's library",
     [](World& w) {
       // The journal belongs to whoever runs, which is enough although neither its user nor its
       // group is the library's.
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
       // Running as root widens nothing: the journal must still come from the library's owner, its
       // writable group or root itself.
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
    {"a header on disk it does not expect", [](World& w) { w.header_on_disk = header_with(2); },
     "does not fit the library as it stands"},
    {"what its change announced",
     [](World& w) {
       w.container.record = record_with(2);
       w.header_on_disk = header_with(2);
       w.announce(record_with(2), header_with(2));
     },
     ""},
    {"the new record and the old header, announced",
     [](World& w) {
       // A kill between the two writes leaves this. Record and header are judged separately, so
       // one may be new while the other is old.
       w.container.record = record_with(2);
       w.announce(record_with(2), header_with(2));
     },
     ""},
    {"another record than the one announced",
     [](World& w) {
       // Mark 3 is neither the old record (1) nor the announced one (2).
       w.container.record = record_with(3);
       w.announce(record_with(2), header_with(2));
     },
     "does not fit the library as it stands"},
    {"the announced record cut short at a sector",
     [](World& w) {
       w.container.record = sectors_mixed(record_with(1), in_every_sector(2), {0, 1, 2});
       w.announce(in_every_sector(2), header_with(2));
     },
     ""},
    {"sectors old and new in any order, as a power cut leaves them",
     [](World& w) {
       // Sectors need not form an unbroken run from the start; each must match the old or the new
       // record by itself. Sector 11 is the short last one.
       w.container.record = sectors_mixed(record_with(1), in_every_sector(2), {1, 4, 5, 11});
       w.announce(in_every_sector(2), header_with(2));
     },
     ""},
    {"a sector half old, half new",
     [](World& w) {
       // In sector 2 (bytes 1024 to 1535) the announced record differs from the old at 1031 and
       // 1324. The disk has the first new and the second old, so the sector equals neither.
       RecordBytes torn = sectors_mixed(record_with(1), in_every_sector(2), {0, 1});
       torn[1024 + 7] = 2;  // the third sector has its first half new
       RecordBytes announced = in_every_sector(2);
       announced[1024 + 300] = 2;
       w.container.record = torn;
       w.announce(announced, header_with(2));
     },
     "does not fit the library as it stands"},
    {"the record cut short but nothing announced",
     [](World& w) { w.container.record = sectors_mixed(record_with(1), in_every_sector(2), {0}); },
     "does not fit the library as it stands"},
    {"an announcement cut short: the writes in place had not begun",
     [](World& w) {
       // The cut falls in the announcement behind the complete first part. The disk still holds
       // the old bytes, so that first part is enough to judge by.
       w.announce(record_with(2), header_with(2));
       w.bytes = [](const World& w2) {
         Bytes b = encode_journal(w2.image);
         b.resize(b.size() - 100);
         return b;
       };
     },
     ""},
    {"a header region of the journal outside the container as it was",
     [](World& w) { w.image.old_size = kImage + 5900 + 63; },
     "does not fit the library as it stands"},
    {"another image size",
     [](World& w) {
       // A record one byte further on would run into the header region, so the region is dropped
       // and the wrong image size is all that is left to object to.
       w.image.image_size = kImage + 1;
       w.image.regions.clear();
     },
     "does not fit the library as it stands"},
    {"an old size beyond the container", [](World& w) { w.image.old_size += 301; },
     "does not fit the library as it stands"},
    {"an old size inside the record", [](World& w) { w.image.old_size = kImage + 5899; },
     "does not fit the library as it stands"},
    {"a checksum that does not match",
     [](World& w) {
       // Byte 100 lies within the saved old record, and one flipped bit there must show in the
       // checksum.
       w.bytes = [](const World& w2) {
         Bytes b = encode_journal(w2.image);
         b[100] ^= 1;
         return b;
       };
     },
     "damaged"},
    {"one byte short",
     [](World& w) {
       // Nothing is announced, so the lost byte belongs to the only checksum there is. Compare the
       // announcement cut short above, which leaves an intact first part.
       w.bytes = [](const World& w2) {
         Bytes b = encode_journal(w2.image);
         b.pop_back();
         return b;
       };
     },
     "damaged"},
    {"empty", [](World& w) { w.bytes = [](const World&) { return Bytes{}; }; }, "damaged"},
    {"format 1, the owner's",
     [](World& w) { w.bytes = [](const World& w2) { return format1(w2.image); }; }, ""},
    {"format 1, a stranger's",
     [](World& w) {
       w.bytes = [](const World& w2) { return format1(w2.image); };
       w.journal.uid = kStranger, w.journal.gid = kOtherGroup;
     },
     "owned by another user"},
    {"format 1, writable by others",
     [](World& w) {
       w.bytes = [](const World& w2) { return format1(w2.image); };
       w.journal.mode = 0666;
     },
     "writable by others"},
    {"format 2, the record it announced",
     [](World& w) {
       w.container.record = record_with(2);
       w.bytes = [](const World& w2) { return format2(w2.image, record_with(2)); };
     },
     ""},
    {"format 2, a record not announced",
     [](World& w) {
       // The new record is on disk, but the journal's hash field is zero, so nothing vouches for
       // it.
       w.container.record = record_with(2);
       w.bytes = [](const World& w2) { return format2(w2.image, std::nullopt); };
     },
     "does not fit the library as it stands"},
    // Format 2 knows only a hash of the new record: a write cut short is
    // recognised by the old record from a sector start on.
    {"format 2, the announced record cut short where a sector begins",
     [](World& w) {
       // The announced record has new bytes at 0 and 5000. The disk has the first only, so it does
       // not match the hash, yet from byte 512 on it equals the old record.
       RecordBytes announced = record_with(2);
       announced[5000] = 2;
       w.container.record = record_with(2);
       w.bytes = [announced](const World& w2) { return format2(w2.image, announced); };
     },
     ""},
    {"format 2, a record unlike the old one in its last sector",
     [](World& w) {
       // Byte 5899 is the record's last, so no tail starting at a sector matches the old record,
       // and the whole does not match the hash either.
       RecordBytes announced = record_with(2);
       announced[5000] = 2;
       w.container.record = record_with(2);
       w.container.record[5899] = 3;
       w.bytes = [announced](const World& w2) { return format2(w2.image, announced); };
     },
     "does not fit the library as it stands"},
};

// Both the reason and the trusted flag are checked, so a verdict cannot reject without saying why
// or accept while giving a reason.
TEST(JournalAcceptance, EachRuleDecidesItsRow) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    World world;
    row.make(world);
    const JournalVerdict verdict =
        judge_journal(world.journal, world.bytes(world), world.state(), world.running);
    EXPECT_EQ(verdict.why, row.why);
    EXPECT_EQ(verdict.trusted, std::string(row.why).empty());
    // Only the old size and record are compared, since format 1 carries neither identity nor
    // regions to compare.
    if (verdict.trusted) {
      EXPECT_EQ(verdict.image.old_size, world.image.old_size);
      EXPECT_EQ(verdict.image.old_record, world.image.old_record);
    }
  }
}

}  // namespace
}  // namespace journal_acceptance_test
}  // namespace zelmor

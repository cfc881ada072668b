// Fuzzes the judgement of a file found under a journal's name beside a
// library: its bytes (a journal of any format as a run writes it, the
// present one with the header's place as a second region, announced or
// not, then bytes changed, cut or added, with the checksums made to match
// again or not), its owner, links and mode, and the library it is judged
// against (owner, mode, identity, size, and the bytes on disk now: the
// journal's old ones, the ones it announced, a mix of their sectors, or
// others).
//
// What must hold: a journal is trusted exactly when every rule of
// docs/FORMAT.md holds (checked here on their own, from the bytes); a
// trusted journal of the present format is the one a run would write for
// what it says, and the library it would restore is one a reader can read:
// its record's texts lie where entry_span says, inside the size restored. A
// refused one says why. Any crash or sanitizer report is a finding, and so
// is a broken rule (abort).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_input.h"
#include "platform/files/checksum.h"
#include "platform/files/host_file.h"
#include "store/entry_list.h"
#include "store/journal.h"
#include "store/record.h"
#include "store/text_layout.h"

namespace {

using namespace zelmor;
using fuzz::Input;
using fuzz::require;

// The byte layout of docs/FORMAT.md, read here on its own.
uint64_t fnv1a64(const uint8_t* data, size_t n) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
uint64_t get64(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
  return v;
}
void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (size_t i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t xxh(const std::vector<uint8_t>& b, size_t n) {
  return checksum64(std::span(b).first(n));
}

// A record of a few entries near an import's layout, in a library of
// `texts` bytes behind the record.
RecordBytes record_from(Input& in, int64_t texts) {
  file_record_type record = blank_record();
  const int count = in.byte() % 8;
  int64_t remaining = texts;
  for (int k = 1; k <= count; ++k) {
    record[k].name.assign("T.TXT");
    record[k].size = static_cast<int32_t>(in.u16() % (texts + 2));
    record[k].offset = static_cast<int32_t>(remaining + static_cast<int8_t>(in.byte() & 0x83));
    remaining -= std::min<int64_t>(record[k].size, remaining);
  }
  return encode_record(record);
}

host::FileFacts facts_from(Input& in) {
  host::FileFacts facts;
  const uint8_t kind = in.byte();
  facts.regular = (kind & 1) == 0;
  facts.symlink = (kind & 2) != 0;
  facts.links = (kind & 4) ? 2 : 1;
  facts.uid = in.byte() % 4;
  facts.gid = in.byte() % 4;
  facts.mode = static_cast<unsigned>(in.u16()) & 07777;
  return facts;
}

// `old_bytes` with some of its 512-byte sectors of the file (it lies at
// `position`) taken from `new_bytes`, as a write cut short leaves them.
std::vector<uint8_t> sectors_mixed(Input& in, int64_t position, std::vector<uint8_t> old_bytes,
                                   const std::vector<uint8_t>& new_bytes) {
  const uint64_t pick = in.u64();
  size_t i = 0;
  for (int sector = 0; i < old_bytes.size(); ++sector) {
    const size_t n =
        std::min(old_bytes.size() - i,
                 static_cast<size_t>(512 - (position + static_cast<int64_t>(i)) % 512));
    if ((pick >> (sector % 64)) & 1) {
      std::copy_n(new_bytes.begin() + static_cast<std::ptrdiff_t>(i), n,
                  old_bytes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    i += n;
  }
  return old_bytes;
}

// Every sector of [position, +on_disk.size()) holds the old or the new bytes.
bool sectors_hold(int64_t position, const uint8_t* on_disk, const uint8_t* old_bytes,
                  const uint8_t* new_bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const int64_t sector = (position + static_cast<int64_t>(i)) / 512;
    size_t end = i;
    while (end < length && (position + static_cast<int64_t>(end)) / 512 == sector) ++end;
    const bool as_old = std::memcmp(on_disk + i, old_bytes + i, end - i) == 0;
    const bool as_new =
        new_bytes != nullptr && std::memcmp(on_disk + i, new_bytes + i, end - i) == 0;
    if (!as_old && !as_new) return false;
    i = end - 1;
  }
  return true;
}

struct Library {
  ContainerState state;
  std::vector<uint8_t> header_on_disk;  // at image size + 5900
};

bool owned(const host::FileFacts& journal, const ContainerState& container, unsigned user) {
  const bool group = (container.file.mode & 020) != 0;
  if (journal.symlink || !journal.regular || journal.links != 1 || (journal.mode & 022) != 0) {
    return false;
  }
  return journal.uid == container.file.uid || journal.uid == user ||
         (group && journal.gid == container.file.gid);
}

bool sizes_fit(int64_t image, int64_t old_size, const ContainerState& container) {
  return image == container.image_size && image > 0 &&
         old_size >= image + static_cast<int64_t>(kRecordSize) && old_size <= container.file.size;
}

// Format 3's rules, from its bytes.
bool format3_holds(const std::vector<uint8_t>& bytes, const Library& lib) {
  const ContainerState& c = lib.state;
  if (bytes.size() < 48) return false;
  const uint64_t count = get64(bytes, 40);
  if (count < 1 || count > 16 || bytes.size() < 48 + 16 * count) return false;
  const auto image = static_cast<int64_t>(get64(bytes, 8));
  std::vector<std::pair<int64_t, uint64_t>> regions;
  int64_t free_from = 0;
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto position = static_cast<int64_t>(get64(bytes, 48 + 16 * i));
    const uint64_t length = get64(bytes, 56 + 16 * i);
    if (position < free_from || length == 0 || length > (1u << 20) ||
        position > INT64_MAX - (1 << 20)) {
      return false;
    }
    if (i == 0 && (position != image || length != kRecordSize)) return false;
    free_from = position + static_cast<int64_t>(length);
    total += length;
    regions.emplace_back(position, length);
  }
  if (total > (1u << 20)) return false;
  const size_t old_at = 48 + 16 * count, sealed = old_at + total;
  if (bytes.size() < sealed + 8 || get64(bytes, sealed) != xxh(bytes, sealed)) return false;
  const bool announced = bytes.size() == sealed + 8 + total + 8 &&
                         get64(bytes, bytes.size() - 8) == xxh(bytes, bytes.size() - 8);
  const auto old_size = static_cast<int64_t>(get64(bytes, 16));
  if (!sizes_fit(image, old_size, c)) return false;
  if (get64(bytes, 24) != c.file.device || get64(bytes, 32) != c.file.inode) return false;
  size_t old_bytes = old_at, new_bytes = sealed + 8;
  for (const auto& [position, length] : regions) {
    if (position + static_cast<int64_t>(length) > old_size) return false;
    const uint8_t* on_disk = nullptr;
    if (position == image) {
      on_disk = c.record.data();
    } else if (position == c.image_size + 5900 && length == lib.header_on_disk.size()) {
      on_disk = lib.header_on_disk.data();
    } else {
      return false;  // nothing else of the library can be read here
    }
    if (!sectors_hold(position, on_disk, bytes.data() + old_bytes,
                      announced ? bytes.data() + new_bytes : nullptr, length)) {
      return false;
    }
    old_bytes += length;
    new_bytes += length;
  }
  return true;
}

// The earlier formats' rules, from their bytes.
bool earlier_format_holds(const std::vector<uint8_t>& bytes, const ContainerState& c) {
  const bool second =
      bytes.size() == kJournal2Size && std::memcmp(bytes.data(), "ZELMORJ2", 8) == 0;
  const bool first = bytes.size() == kJournal1Size && std::memcmp(bytes.data(), "ZELMORJ1", 8) == 0;
  if (!second && !first) return false;
  const size_t checksum_at = second ? 5948 : 5924;
  if (get64(bytes, checksum_at) != fnv1a64(bytes.data(), checksum_at)) return false;
  const auto image = static_cast<int64_t>(get64(bytes, 8));
  if (!sizes_fit(image, static_cast<int64_t>(get64(bytes, 16)), c)) return false;
  if (second && (get64(bytes, 24) != c.file.device || get64(bytes, 32) != c.file.inode)) {
    return false;
  }
  const size_t record_at = second ? 40 : 24;
  if (std::memcmp(bytes.data() + record_at, c.record.data(), kRecordSize) == 0) return true;
  const uint64_t announced = second ? get64(bytes, 5940) : 0;
  if (announced == 0) return false;
  if (record_hash(c.record) == announced) return true;
  // The announced write cut short by a kill or a power cut: the old record
  // from a sector boundary (every 512 bytes of the file) inside the record on.
  for (int64_t at = 512 - image % 512; at < static_cast<int64_t>(kRecordSize); at += 512) {
    if (std::memcmp(bytes.data() + record_at + at, c.record.data() + at,
                    kRecordSize - static_cast<size_t>(at)) == 0) {
      return true;
    }
  }
  return false;
}

bool meets_the_rules(const std::vector<uint8_t>& bytes, const host::FileFacts& journal,
                     const Library& lib, unsigned user) {
  if (!owned(journal, lib.state, user)) return false;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "ZELMORJ3", 8) == 0) {
    return format3_holds(bytes, lib);
  }
  return earlier_format_holds(bytes, lib.state);
}

// A journal of an earlier format, as runs before this one wrote it.
std::vector<uint8_t> earlier_journal(const JournalImage& image, bool second,
                                     const RecordBytes& announced, bool announce) {
  std::vector<uint8_t> bytes(second ? kJournal2Size : kJournal1Size);
  std::memcpy(bytes.data(), second ? "ZELMORJ2" : "ZELMORJ1", 8);
  put64(bytes, 8, static_cast<uint64_t>(image.image_size));
  put64(bytes, 16, static_cast<uint64_t>(image.old_size));
  if (second) {
    put64(bytes, 24, image.device);
    put64(bytes, 32, image.inode);
    std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + 40);
    if (announce) put64(bytes, 5940, record_hash(announced));
    put64(bytes, 5948, fnv1a64(bytes.data(), 5948));
  } else {
    std::copy(image.old_record.begin(), image.old_record.end(), bytes.begin() + 24);
    put64(bytes, 5924, fnv1a64(bytes.data(), 5924));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t form = in.byte();
  const uint8_t shape = in.byte();
  Library lib;
  ContainerState& container = lib.state;
  container.image_size = static_cast<int64_t>(in.u16() % 4096);
  container.file = facts_from(in);
  container.file.regular = true;
  container.file.symlink = false;
  container.file.device = in.byte() % 3;
  container.file.inode = in.byte() % 3;
  const int64_t texts = static_cast<int64_t>(in.u16() % 5000);
  container.file.size = container.image_size + static_cast<int64_t>(kRecordSize) + texts +
                        static_cast<int8_t>(in.byte());

  JournalImage image;
  image.image_size = (form & 1) ? container.image_size : static_cast<int64_t>(in.u16());
  image.old_size = (form & 2) ? container.file.size - static_cast<int64_t>(in.byte())
                              : static_cast<int64_t>(in.u64());
  image.device = (form & 4) ? container.file.device : in.byte() % 3;
  image.inode = (form & 4) ? container.file.inode : in.byte() % 3;
  image.old_record = record_from(in, texts);
  const RecordBytes announced = record_from(in, texts);
  // The header's place, 64 bytes behind the record, as a second region.
  const bool with_header = (shape & 1) != 0;
  std::vector<uint8_t> header_old(64), header_new(64);
  for (uint8_t& b : header_old) b = in.byte();
  for (uint8_t& b : header_new) b = (shape & 2) ? in.byte() : 0;
  const int64_t header_at = image.image_size + static_cast<int64_t>(kRecordSize);
  if (with_header) image.regions = {{header_at, header_old, {}}};
  const bool announce = (form & 8) != 0;
  if (announce) {
    image.new_record = announced;
    if (with_header) image.regions[0].new_bytes = header_new;
  }
  switch ((form >> 5) & 3) {
    case 0:
      container.record = image.old_record;
      lib.header_on_disk = header_old;
      break;
    case 1:
      container.record = announced;
      lib.header_on_disk = header_new;
      break;
    case 2: {
      const std::vector<uint8_t> mixed =
          sectors_mixed(in, image.image_size,
                        std::vector<uint8_t>(image.old_record.begin(), image.old_record.end()),
                        std::vector<uint8_t>(announced.begin(), announced.end()));
      std::copy(mixed.begin(), mixed.end(), container.record.begin());
      lib.header_on_disk = sectors_mixed(in, header_at, header_old, header_new);
      break;
    }
    default:
      container.record = record_from(in, texts);
      lib.header_on_disk = header_new;
      lib.header_on_disk[in.byte() % 64] ^= 1;
      break;
  }
  // The library's own header place: what it holds is read there only.
  const int64_t place = container.image_size + static_cast<int64_t>(kRecordSize);
  container.read_at = [&lib, place](int64_t position, size_t count) {
    return position == place && count == lib.header_on_disk.size() ? lib.header_on_disk
                                                                   : std::vector<uint8_t>{};
  };

  std::vector<uint8_t> bytes = encode_journal(image);
  if (form & 16) bytes = earlier_journal(image, (shape & 4) != 0, announced, announce);
  const uint8_t changes = in.byte();
  for (int i = 0; i < (changes & 15); ++i) {
    const size_t at = in.u16() % (bytes.size() + 1);
    if (at == bytes.size()) {
      bytes.resize(bytes.size() - (in.byte() % 9) + (in.byte() % 9));
    } else {
      bytes[at] = in.byte();
    }
  }
  // The checksums made to match the changed bytes, as a forger would.
  if (changes & 16) {
    if (bytes.size() == kJournal2Size) put64(bytes, 5948, fnv1a64(bytes.data(), 5948));
    if (bytes.size() == kJournal1Size) put64(bytes, 5924, fnv1a64(bytes.data(), 5924));
    if (bytes.size() >= 16) put64(bytes, bytes.size() - 8, xxh(bytes, bytes.size() - 8));
  }

  const host::FileFacts journal = facts_from(in);
  const unsigned user = in.byte() % 4;
  const JournalVerdict verdict = judge_journal(journal, bytes, container, user);
  require(verdict.trusted == meets_the_rules(bytes, journal, lib, user));
  require(verdict.trusted == verdict.why.empty());
  if (!verdict.trusted) return 0;
  if (verdict.image.format == JournalFormat::k3) {
    const std::vector<uint8_t> again = encode_journal(verdict.image);
    // Only an announcement cut short is not written back as it stands.
    require(again == bytes ||
            (!verdict.image.new_record && std::equal(again.begin(), again.end(), bytes.begin())));
  }

  // The library the journal restores is read by the rules every reader uses.
  const ContainerView view = view_before_change(verdict.image);
  require(view.size <= container.file.size);
  const EntryList entries(decode_record(view.record));
  const TextArea area = TextArea::of_container(container.image_size, view.size);
  require(area.size() >= 0);
  for (int k = 1; k <= entries.count(); ++k) {
    const EntrySpan span = entry_span(entries[k], area);
    if (span.sound()) require(span.start >= area.first && span.end() <= area.end);
  }
  const CompactionPlan plan = plan_compaction(entries, area, area.first);
  if (plan.refusal.empty()) require(plan.new_size <= view.size);
  return 0;
}

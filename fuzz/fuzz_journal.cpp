// Fuzzes the judgement of a file found under a journal's name beside a
// library: its bytes (a journal of either format as a run writes it, then
// bytes changed, cut or added, with the checksum made to match again or
// not), its owner, links and mode, and the library it is judged against
// (owner, mode, identity, size, and the record on disk now: the journal's
// old one, the one it announced, or another).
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
#include <vector>

#include "fuzz_input.h"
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

// The rules a trusted journal meets, from its bytes alone.
bool meets_the_rules(const std::vector<uint8_t>& bytes, const host::FileFacts& journal,
                     const ContainerState& container, unsigned user) {
  const bool present =
      bytes.size() == kJournalSize && std::memcmp(bytes.data(), "ZELMORJ2", 8) == 0;
  const bool earlier =
      bytes.size() == kOldJournalSize && std::memcmp(bytes.data(), "ZELMORJ1", 8) == 0;
  if (!present && !earlier) return false;
  const size_t checksum_at = present ? 5948 : 5924;
  if (get64(bytes, checksum_at) != fnv1a64(bytes.data(), checksum_at)) return false;
  const bool group = (container.file.mode & 020) != 0;
  if (journal.symlink || !journal.regular || journal.links != 1 || (journal.mode & 022) != 0) {
    return false;
  }
  if (journal.uid != container.file.uid && journal.uid != user &&
      !(group && journal.gid == container.file.gid)) {
    return false;
  }
  const auto image = static_cast<int64_t>(get64(bytes, 8));
  const auto old_size = static_cast<int64_t>(get64(bytes, 16));
  if (image != container.image_size || image <= 0 ||
      old_size < image + static_cast<int64_t>(kRecordSize) || old_size > container.file.size) {
    return false;
  }
  if (present &&
      (get64(bytes, 24) != container.file.device || get64(bytes, 32) != container.file.inode)) {
    return false;
  }
  const size_t record_at = present ? 40 : 24;
  if (std::memcmp(bytes.data() + record_at, container.record.data(), kRecordSize) == 0) return true;
  const uint64_t announced = present ? get64(bytes, 5940) : 0;
  if (announced == 0) return false;
  if (record_hash(container.record) == announced) return true;
  // The announced write cut short by a kill or a power cut: the old record
  // from a sector boundary (every 512 bytes of the file) inside the record on.
  for (int64_t at = 512 - image % 512; at < static_cast<int64_t>(kRecordSize); at += 512) {
    if (std::memcmp(bytes.data() + record_at + at, container.record.data() + at,
                    kRecordSize - static_cast<size_t>(at)) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t form = in.byte();
  ContainerState container;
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
  image.new_record_hash = (form & 8) ? record_hash(announced) : (form & 16) ? in.u64() : 0;
  switch ((form >> 5) & 3) {
    case 0:
      container.record = image.old_record;
      break;
    case 1:
      container.record = announced;
      break;
    default:
      container.record = record_from(in, texts);
      break;
  }

  std::vector<uint8_t> bytes = encode_journal(image);
  if (form & 128) {  // the earlier format: magic, sizes, record, checksum
    std::vector<uint8_t> earlier(kOldJournalSize);
    std::memcpy(earlier.data(), "ZELMORJ1", 8);
    std::copy_n(bytes.begin() + 8, 16, earlier.begin() + 8);
    std::copy_n(bytes.begin() + 40, kRecordSize, earlier.begin() + 24);
    put64(earlier, 5924, fnv1a64(earlier.data(), 5924));
    bytes = earlier;
  }
  const uint8_t changes = in.byte();
  for (int i = 0; i < (changes & 15); ++i) {
    const size_t at = in.u16() % (bytes.size() + 1);
    if (at == bytes.size()) {
      bytes.resize(bytes.size() - (in.byte() % 9) + (in.byte() % 9));
    } else {
      bytes[at] = in.byte();
    }
  }
  // The checksum made to match the changed bytes, as a forger would.
  if ((changes & 16) && bytes.size() == kJournalSize)
    put64(bytes, 5948, fnv1a64(bytes.data(), 5948));
  if ((changes & 16) && bytes.size() == kOldJournalSize) {
    put64(bytes, 5924, fnv1a64(bytes.data(), 5924));
  }

  const host::FileFacts journal = facts_from(in);
  const unsigned user = in.byte() % 4;
  const JournalVerdict verdict = judge_journal(journal, bytes, container, user);
  require(verdict.trusted == meets_the_rules(bytes, journal, container, user));
  require(verdict.trusted == verdict.why.empty());
  if (!verdict.trusted) return 0;
  if (!verdict.image.old_format) require(encode_journal(verdict.image) == bytes);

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
  const CompactionPlan plan = plan_compaction(entries, area);
  if (plan.refusal.empty()) require(plan.new_size <= view.size);
  return 0;
}

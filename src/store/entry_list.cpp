// The count is taken from the record again after every change that could
// move the end of the list, so the two never disagree.
#include "store/entry_list.h"

#include <algorithm>

namespace zelmor {

EntryList::EntryList(const file_record_type& record)
    : record_(record), count_(count_files(record)) {}

void EntryList::append(const Entry& entry) {
  if (full()) return;
  record_[count_ + 1] = entry;
  count_ = count_files(record_);
}

void EntryList::replace(int k, const Entry& entry) {
  if (k < 1 || k > count_) return;
  record_[k] = entry;
  count_ = count_files(record_);
}

void EntryList::remove(int k) {
  if (k < 1 || k > count_) return;
  // With five entries and k = 3, slots 3 and 4 take entries 4 and 5, then slot 5 is blanked; for
  // the last entry the loop moves nothing.
  for (int x = k; x < count_; ++x) record_[x] = record_[x + 1];
  record_[count_] = Entry{};
  --count_;
}

void EntryList::rename(int k, std::string_view padded_name) {
  if (k < 1 || k > count_) return;
  record_[k].name.assign(padded_name);
  // A nameless slot ends the list, so a changed name can move the count; the setters below leave
  // names alone and need no recount.
  count_ = count_files(record_);
}

void EntryList::set_description(int k, std::string_view description) {
  if (k >= 1 && k <= count_) record_[k].description.assign(description);
}

void EntryList::set_view_state(int k, const ViewState& view) {
  if (k >= 1 && k <= count_) record_[k].view = view;
}

void EntryList::set_real_name(int k, std::string_view real_name) {
  if (k >= 1 && k <= count_) {
    record_[k].real_name = std::string(real_name.substr(0, kRealNameLength));
  }
}

void EntryList::set_checksum(int k, const std::optional<Checksum128>& checksum) {
  if (k >= 1 && k <= count_) record_[k].checksum = checksum;
}

void EntryList::set_reading_state(int k, const ReadingState& reading) {
  if (k >= 1 && k <= count_) record_[k].reading = reading;
}

void EntryList::sort(const EntryOrder& before) {
  // Entries that compare equal keep their order, and slots past the count stay put.
  std::stable_sort(record_.begin(), record_.begin() + count_, before);
}

void EntryList::note_appended(int64_t appended) {
  for (int k = 1; k <= count_; ++k) {
    // With the end at 10000, offset 500 means a start at 9500; 200 more bytes make these 10200 and
    // 700, still 9500. The sum is narrowed to 32 bits, so ask offsets_fit_after first.
    record_[k].offset = static_cast<int32_t>(record_[k].offset + appended);
  }
}

void EntryList::set_offset(int k, int32_t offset) {
  if (k >= 1 && k <= count_) record_[k].offset = offset;
}

bool EntryList::offsets_fit_after(int64_t appended) const {
  for (int k = 1; k <= count_; ++k) {
    if (record_[k].offset + appended > kLargestOffset) return false;
  }
  return true;
}

int64_t EntryList::bytes_in_use(TextArea area) const {
  int64_t held = 0;
  for (int k = 1; k <= count_; ++k) {
    const EntrySpan span = entry_span(record_[k], area);
    // Entries that share bytes are each counted in full, so the sum can exceed the area.
    if (span.sound()) held += span.size;
  }
  return held;
}

int64_t EntryList::free_bytes(TextArea area) const {
  // Bytes a cut took away are nobody's to give back.
  const int64_t there = std::min(area.end, area.present) - area.first;
  // Shared bytes or a cut file can push the difference below zero, which counts as nothing free.
  return std::max<int64_t>(there - area.reserved - bytes_in_use(area), 0);
}

}  // namespace zelmor

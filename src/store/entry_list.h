// The entries of a record as a run holds them in memory: the 100 slots and
// the count of those in use, kept in step by the operations below and by
// nothing else. Entries in use are 1..count(), contiguous; a slot that falls
// out of use becomes blank (as in a blank record), so the next import does
// not inherit it. Slots beyond count() keep whatever bytes they were read
// with, so a record read and written back is unchanged.
//
// Every change is one named operation on whole entries: whatever an entry
// comes to hold besides its record fields moves with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "store/entry_span.h"
#include "store/record.h"

namespace zelmor {

// True when entry `a` goes before entry `b`.
using EntryOrder = std::function<bool(const Entry& a, const Entry& b)>;

class EntryList {
 public:
  EntryList() = default;  // a blank record: no entries
  explicit EntryList(const file_record_type& record);

  int16_t count() const { return count_; }
  bool full() const { return count_ == kMaxFiles; }
  // Slot k, 1..100; only 1..count() are in use.
  const Entry& operator[](int k) const { return record_[k]; }
  const file_record_type& record() const { return record_; }
  bool operator==(const EntryList&) const = default;

  // A new entry behind the last; the list must not be full, and the entry
  // must have a name (a nameless slot ends the list).
  void append(const Entry& entry);
  // Entry k (1..count()) holds `entry` in its place.
  void replace(int k, const Entry& entry);
  // Entries k+1..count() move up one place; nothing happens for any other k.
  void remove(int k);
  void rename(int k, std::string_view padded_name);
  void set_description(int k, std::string_view description);
  void set_view_state(int k, const ViewState& view);
  // The fields the library's extension keeps (see Entry).
  void set_real_name(int k, std::string_view real_name);
  void set_checksum(int k, const std::optional<Checksum128>& checksum);
  void set_reading_state(int k, const ReadingState& reading);
  // A stable sort of the entries in use.
  void sort(const EntryOrder& before);
  // `appended` bytes were added behind the stored texts: every entry in use
  // lies that much further from the end.
  void note_appended(int64_t appended);
  // Entry k's first byte lies `offset` bytes from the end: a rebuild's
  // layout.
  void set_offset(int k, int32_t offset);

  // Whether every entry in use still lies within kLargestOffset of the end
  // once `appended` more bytes follow them.
  bool offsets_fit_after(int64_t appended) const;
  // The bytes the sound entries in use hold, and the rest of `area` that the
  // file holds: what a compaction gives back. A damaged entry holds nothing
  // that can be told.
  int64_t bytes_in_use(TextArea area) const;
  int64_t free_bytes(TextArea area) const;

 private:
  file_record_type record_ = blank_record();
  int16_t count_ = 0;
};

}  // namespace zelmor

// Names compare as unsigned byte strings (a prefix is smaller); times and
// sizes as signed 32-bit numbers, so a time stamp from 2044 on, with its top
// bit set, sorts before every earlier one.
#include "catalogue/sorting.h"

namespace zelmor {
namespace {

bool less(const Entry& a, const Entry& b, int16_t key) {
  switch (key) {
    case kSortByName:
      return compare(a.name, b.name) < 0;
    case kSortByDate:
      return a.time < b.time;
    case kSortBySize:
      return a.size < b.size;
    default:
      return false;
  }
}

}  // namespace

EntryOrder entry_order(int16_t key, bool descending) {
  return [key, descending](const Entry& a, const Entry& b) {
    return descending ? less(b, a, key) : less(a, b, key);
  };
}

bool in_sorted_order(const EntryList& entries, int16_t key, bool descending) {
  for (int k = 1; k < entries.count(); ++k) {
    const Entry& a = entries[k];
    const Entry& b = entries[k + 1];
    if (descending ? less(a, b, key) : less(b, a, key)) return false;
  }
  return true;
}

bool keys_differ(const EntryList& entries, int16_t key) {
  for (int k = 1; k < entries.count(); ++k) {
    if (less(entries[k], entries[k + 1], key) || less(entries[k + 1], entries[k], key)) return true;
  }
  return false;
}

}  // namespace zelmor

// Names compare as unsigned byte strings (a prefix is smaller); times and
// sizes as signed 32-bit numbers, so a time stamp from 2044 on, with its top
// bit set, sorts before every earlier one.
#include "catalogue/sorting.h"

#include <algorithm>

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

bool in_sorted_order(const file_record_type& record, int16_t file_count, int16_t key,
                     bool descending) {
  for (int k = 1; k < file_count; ++k) {
    const Entry& a = record[k];
    const Entry& b = record[k + 1];
    if (descending ? less(a, b, key) : less(b, a, key)) return false;
  }
  return true;
}

bool keys_differ(const file_record_type& record, int16_t file_count, int16_t key) {
  for (int k = 1; k < file_count; ++k) {
    if (less(record[k], record[k + 1], key) || less(record[k + 1], record[k], key)) return true;
  }
  return false;
}

void sort_entries(file_record_type& record, int16_t file_count, int16_t key, bool descending) {
  if (file_count < 2) return;
  std::stable_sort(record.begin(), record.begin() + file_count,
                   [key, descending](const Entry& a, const Entry& b) {
                     return descending ? less(b, a, key) : less(a, b, key);
                   });
}

}  // namespace zelmor

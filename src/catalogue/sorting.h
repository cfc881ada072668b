// Sorting the catalogue by name, date or size: a stable sort over entries
// 1..file_count that moves whole entries, so every entry keeps its own data,
// description, colours and marked page, and entries with equal keys keep
// their order.
#pragma once

#include <cstdint>

#include "store/record.h"

namespace zelmor {

constexpr int16_t kSortByName = 'N';
constexpr int16_t kSortByDate = 'D';
constexpr int16_t kSortBySize = 'S';

// key: 'N' names, 'D' times, 'S' sizes; `descending` turns the order round
// (Z-A, newest first, largest first) while equal entries still keep theirs.
// Any other key leaves the record as it is.
void sort_entries(file_record_type& record, int16_t file_count, int16_t key,
                  bool descending = false);

// True when entries 1..file_count stand as that sort leaves them (equal
// keys in any order).
bool in_sorted_order(const file_record_type& record, int16_t file_count, int16_t key,
                     bool descending);
// True when two of entries 1..file_count differ in that key: an order by it
// tells something.
bool keys_differ(const file_record_type& record, int16_t file_count, int16_t key);

}  // namespace zelmor

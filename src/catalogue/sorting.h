// Sorting the catalogue by name, date or size: the order for the entry
// list's stable sort, which moves whole entries, so every entry keeps its
// own data, description, colours and marked page, and entries with equal
// keys keep their order.
#pragma once

#include <cstdint>

#include "store/entry_list.h"

namespace zelmor {

constexpr int16_t kSortByName = 'N';
constexpr int16_t kSortByDate = 'D';
constexpr int16_t kSortBySize = 'S';

// key: 'N' names, 'D' times, 'S' sizes; `descending` turns the order round
// (Z-A, newest first, largest first) while equal entries still keep theirs.
// Under any other key no entry goes before another.
EntryOrder entry_order(int16_t key, bool descending = false);

// True when the entries in use stand as that sort leaves them (equal keys
// in any order).
bool in_sorted_order(const EntryList& entries, int16_t key, bool descending);
// True when two of the entries in use differ in that key: an order by it
// tells something.
bool keys_differ(const EntryList& entries, int16_t key);

}  // namespace zelmor

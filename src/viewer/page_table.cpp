// Page starts as positions per page and block runs; see page_table.h.
#include "viewer/page_table.h"

#include <algorithm>

namespace zelmor {

bool PageTable::record(int32_t page, uint16_t position, uint16_t block) {
  if (page < 1 || page > pages() + 1) return false;
  positions_.resize(static_cast<size_t>(page - 1));
  positions_.push_back(position);
  while (!runs_.empty() && runs_.back().first_page >= page) runs_.pop_back();
  if (runs_.empty() || runs_.back().block != block) runs_.push_back(Run{page, block});
  return true;
}

uint16_t PageTable::position(int32_t page) const {
  return known(page) ? positions_[static_cast<size_t>(page - 1)] : 1;
}

uint16_t PageTable::block(int32_t page) const {
  if (!known(page)) return 1;
  // The last run that begins at or before the page holds it.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), page,
                                [](int32_t p, const Run& run) { return p < run.first_page; });
  return after == runs_.begin() ? 1 : std::prev(after)->block;
}

}  // namespace zelmor

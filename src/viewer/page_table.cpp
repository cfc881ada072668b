// Page starts as positions per page and block runs; see page_table.h.
#include "viewer/page_table.h"

#include <algorithm>

namespace zelmor {

// With 3 pages kept, pages 1 to 4 are accepted and 5 is refused.
bool PageTable::record(int32_t page, uint16_t position, uint16_t block, uint8_t column) {
  if (page < 1 || page > pages() + 1) return false;
  // An unchanged start returns before anything is forgotten, so later pages and the last page
  // stay.
  if (known(page) && position == this->position(page) && block == this->block(page) &&
      column == this->column(page)) {
    return true;
  }
  // Drops `page` itself too, so the values pushed below land at index page - 1.
  forget_after(page - 1);
  // Appending page 4 after last page 3 forgets nothing above, so the old mark is cleared here.
  if (last_page_ != 0 && page > last_page_) last_page_ = 0;
  positions_.push_back(position);
  columns_.push_back(column);
  // Blocks 1, 1, 2 for pages 1 to 3 give the runs {1, 1} and {3, 2}.
  if (runs_.empty() || runs_.back().block != block) runs_.push_back(Run{page, block});
  return true;
}

void PageTable::record_last(int32_t page) {
  if (known(page)) {
    forget_after(page);
    last_page_ = page;
  }
}

void PageTable::forget_after(int32_t page) {
  if (page >= pages()) return;
  const auto kept = static_cast<size_t>(std::max(page, 0));
  positions_.resize(kept);
  columns_.resize(kept);
  while (!runs_.empty() && runs_.back().first_page > page) runs_.pop_back();
  if (last_page_ > page) last_page_ = 0;
}

uint16_t PageTable::position(int32_t page) const {
  return known(page) ? positions_[static_cast<size_t>(page - 1)] : 1;
}

uint8_t PageTable::column(int32_t page) const {
  return known(page) ? columns_[static_cast<size_t>(page - 1)] : 1;
}

uint16_t PageTable::block(int32_t page) const {
  if (!known(page)) return 1;
  // The last run that begins at or before the page holds it.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), page,
                                [](int32_t p, const Run& run) { return p < run.first_page; });
  // With runs {1, 1} and {3, 2}, page 2 finds the second run, and the one before it gives block 1.
  return after == runs_.begin() ? 1 : std::prev(after)->block;
}

}  // namespace zelmor

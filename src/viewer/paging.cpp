// Paging moves; see paging.h. A page reached by PgUp starts at column 1; a
// page reached by PgDn goes on at the column the page before left off at.
#include "viewer/paging.h"

#include <algorithm>

namespace zelmor {

int16_t Pager::render_page(ScreenType* screen) {
  shown_ = next_;
  if (const int16_t code = renderer_.render_page(shown_, page_ > 1, screen); code != 0) {
    return code;
  }
  page_starts_.record(page_, static_cast<uint16_t>(shown_.position), shown_.block, shown_.column);
  if (renderer_.at_end_of_file()) page_starts_.record_last(page_);
  return 0;
}

void Pager::move(PageMove move) {
  switch (move) {
    case PageMove::kPrevious:
      --page_;
      next_ = PageStart{page_starts_.block(page_), page_starts_.position(page_), 1};
      break;
    case PageMove::kNext:
      ++page_;
      next_ = renderer_.next_page_start();
      break;
    case PageMove::kSame:
      next_ = shown_;
      break;
    case PageMove::kJumped:
      break;
  }
}

void Pager::jump_to(int32_t page) {
  page_ = page;
  next_ = PageStart{page_starts_.block(page), page_starts_.position(page), 1};
}

void Pager::jump_ahead_to(int32_t page) {
  page_ = page;
  next_ =
      PageStart{page_starts_.block(page), page_starts_.position(page), page_starts_.column(page)};
}

int64_t Pager::next_offset() const {
  const PageStart next = renderer_.next_page_start();
  return text_offset(next.block, next.position);
}

int64_t Pager::page_offset(int32_t page) const {
  return text_offset(page_starts_.block(page), page_starts_.position(page));
}

// Page starts grow with the page number, so the search halves the pages.
int32_t Pager::known_page_holding(int64_t offset) const {
  int32_t low = 1;
  int32_t high = page_starts_.pages();
  while (low < high) {
    const int32_t middle = low + (high - low + 1) / 2;
    if (page_offset(middle) <= offset) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace zelmor

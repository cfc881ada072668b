// Paging moves; see paging.h. A page reached by PgUp starts at column 1; a
// page reached by PgDn goes on at the column the page before left off at.
#include "viewer/paging.h"

namespace zelmor {

int16_t Pager::render_page(ScreenType* screen) {
  shown_ = next_;
  if (const int16_t code = renderer_.render_page(shown_, page_ > 1, screen); code != 0) {
    return code;
  }
  page_bufcounter.record(page_, static_cast<uint16_t>(shown_.position), shown_.block);
  return 0;
}

void Pager::move(PageMove move) {
  switch (move) {
    case PageMove::kPrevious:
      --page_;
      next_ = PageStart{page_bufcounter.block(page_), page_bufcounter.position(page_), 1};
      break;
    case PageMove::kNext:
      ++page_;
      next_ = renderer_.next_page_start();
      break;
    case PageMove::kSame:
      next_ = shown_;
      break;
  }
}

}  // namespace zelmor

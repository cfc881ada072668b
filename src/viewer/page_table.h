// Where each page of the file starts: a 16-bit position inside its block
// and the column its first row starts at, for every page, plus one entry
// for each run of pages whose starts lie in the same block. Page starts
// never move back to an earlier block as the page number grows, so the
// runs stay sorted and the block of any page is found by a binary search,
// whatever the page's depth in the file.
//
// Every page start learnt is kept: each page's start follows from the one
// before it, so while a page is recorded again at the start it had, the
// pages after it keep theirs, and a second End or a page number typed
// again finds its page at once. Recording a page at another start (paged
// back to from column 1, or laid out in another encoding) forgets the pages
// after it.
//
// Invariants: pages are recorded 1, 2, 3, ... with no gap; the last page,
// once known, is the highest page kept.
#pragma once

#include <cstdint>
#include <vector>

namespace zelmor {

class PageTable {
 public:
  // Records that `page` starts at `position` (1..60000) of block `block`,
  // its first row at `column`. A page above the next free one is refused:
  // returns false.
  bool record(int32_t page, uint16_t position, uint16_t block, uint8_t column = 1);
  // The page recorded last ends the file.
  void record_last(int32_t page);
  // Forgets the pages after `page`.
  void forget_after(int32_t page);

  bool known(int32_t page) const {
    return page >= 1 && page <= static_cast<int32_t>(positions_.size());
  }
  uint16_t position(int32_t page) const;  // 1 when unknown
  uint16_t block(int32_t page) const;     // 1 when unknown
  uint8_t column(int32_t page) const;     // 1 when unknown
  int32_t pages() const { return static_cast<int32_t>(positions_.size()); }
  // The file's last page, or 0 while no page recorded reached its end.
  int32_t last_page() const { return last_page_; }

 private:
  struct Run {
    int32_t first_page;
    uint16_t block;
  };
  std::vector<uint16_t> positions_;  // page p at index p - 1
  std::vector<uint8_t> columns_;     // page p at index p - 1
  std::vector<Run> runs_;            // ascending first_page and block
  int32_t last_page_ = 0;
};

}  // namespace zelmor

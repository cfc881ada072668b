// Where each page of the file starts: a 16-bit position inside its block
// for every page, plus one entry for each run of pages whose starts lie in
// the same block. Page starts never move back to an earlier block as the
// page number grows, so the runs stay sorted and the block of any page is
// found by a binary search, whatever the page's depth in the file.
//
// Invariants: pages are recorded 1, 2, 3, ... with no gap; recording page p
// forgets pages above p (they are recorded again before anyone asks).
#pragma once

#include <cstdint>
#include <vector>

namespace zelmor {

class PageTable {
 public:
  // Records that `page` starts at `position` (1..60000) of block `block`.
  // A page above the next free one is refused: returns false.
  bool record(int32_t page, uint16_t position, uint16_t block);

  bool known(int32_t page) const {
    return page >= 1 && page <= static_cast<int32_t>(positions_.size());
  }
  uint16_t position(int32_t page) const;  // 1 when unknown
  uint16_t block(int32_t page) const;     // 1 when unknown
  int32_t pages() const { return static_cast<int32_t>(positions_.size()); }

 private:
  struct Run {
    int32_t first_page;
    uint16_t block;
  };
  std::vector<uint16_t> positions_;  // page p at index p - 1
  std::vector<Run> runs_;            // ascending first_page and block
};

}  // namespace zelmor

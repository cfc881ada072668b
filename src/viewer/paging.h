// The paging moves: which page is on screen, where every page seen so far
// begins (the page table), and where the next page to render begins after a
// move. Rendering goes through the renderer; a page's start is recorded once
// the page is complete, in the block it began in, however many block
// boundaries it ran across.
//
// Invariant: pages are numbered from 1 and recorded in order, so a page
// before the one on screen is always known to the page table.
#pragma once

#include <cstdint>

#include "platform/console/screen.h"
#include "viewer/page_table.h"
#include "viewer/renderer.h"

namespace zelmor {

enum class PageMove : uint8_t {
  kPrevious,  // PgUp
  kNext,      // PgDn
  kSame,      // the page on screen again
};

class Pager {
 public:
  explicit Pager(Renderer& renderer) : renderer_(renderer) {}

  // Renders the current page (nowhere when `screen` is null) and records
  // where it begins. 0 or the I/O result of a failed block load.
  int16_t render_page(ScreenType* screen);
  void move(PageMove move);

  int32_t page() const { return page_; }
  bool at_end_of_file() const { return renderer_.at_end_of_file(); }

 private:
  Renderer& renderer_;
  PageTable page_bufcounter;
  int32_t page_ = 1;  // wider than the record's marked page: no page limit
  PageStart next_;    // where the page to render begins
  PageStart shown_;   // where the page rendered last began
};

}  // namespace zelmor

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
  kJumped,    // the pager was set on a page already (jump_to)
};

class Pager {
 public:
  explicit Pager(Renderer& renderer) : renderer_(renderer) {}

  // Renders the current page (nowhere when `screen` is null) and records
  // where it begins. 0 or the I/O result of a failed block load.
  [[nodiscard]] int16_t render_page(ScreenType* screen);
  void move(PageMove move);
  // Sets up a page seen before (1 ..  page()) as the next to render, from
  // column 1 as PgUp does.
  void jump_to(int32_t page);
  // Sets up a page after the current one whose start is known (up to
  // known_pages()) as the next to render, at the start PgDn reached it at.
  void jump_ahead_to(int32_t page);
  // Pages whose starts are known, and the file's last page (0: not yet
  // known). Starts of pages after the current one stay known from earlier
  // moves until the current page's own start or the encoding changes.
  int32_t known_pages() const { return page_starts_.pages(); }
  int32_t last_page() const { return page_starts_.last_page(); }
  // The encoding changed: the starts of the pages after the current one no
  // longer hold.
  void forget_later_pages() { page_starts_.forget_after(page_); }

  int32_t page() const { return page_; }
  bool at_end_of_file() const { return renderer_.at_end_of_file(); }
  // Byte offsets in the file (from 0): where the page rendered last begins,
  // where the one after it begins, and the start of a page seen before.
  int64_t shown_offset() const { return text_offset(shown_.block, shown_.position); }
  int64_t next_offset() const;
  int64_t page_offset(int32_t page) const;
  // The last known page that begins at or before `offset`.
  int32_t known_page_holding(int64_t offset) const;

 private:
  Renderer& renderer_;
  PageTable page_starts_;
  int32_t page_ = 1;  // wider than the record's marked page: no page limit
  PageStart next_;    // where the page to render begins
  PageStart shown_;   // where the page rendered last began
};

}  // namespace zelmor

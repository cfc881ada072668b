// One viewing of one stored file. Layers, each owning its state and using
// only those below it:
//   viewing       set-up, the page loop, clean-up, the silent run and the
//                 actions of the keys on a page    (display_file.cpp, key_loop.cpp)
//   key table     key event -> action              (view_keys.h)
//   frame         header, page number, text window, colours   (frame.h)
//   paging moves  page number, page table, next page to render (paging.h)
//   renderer      byte rules and rows of a page, in code page 437 or UTF-8
//                 (renderer.h; the choice: text_encoding.h)
//   block loader  60000-byte blocks of the stored file   (block_loader.h)
//   text source   the stored file's bytes: container or memory (text_source.h)
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/block_loader.h"
#include "viewer/display_file.h"
#include "viewer/frame.h"
#include "viewer/paging.h"
#include "viewer/renderer.h"

namespace zelmor {

class Viewing {
 public:
  explicit Viewing(const ViewRequest& request);

  ViewResult run();

 private:
  void show_pages();
  // What follows the page just rendered; no move: leave.
  std::optional<PageMove> choose_move();
  std::optional<PageMove> wait_for_move();
  PageMove silent_run_step();

  const ViewRequest& request_;
  Console& console_;
  Frame frame_;
  BlockLoader blocks_;
  Renderer renderer_;
  Pager pager_;
  int16_t format;
  // The silent run to the marked page: pages are rendered without drawing
  // and without waiting for a key until the marked page is reached.
  bool silent_run_;
  int16_t dos_error = 0;
};

}  // namespace zelmor

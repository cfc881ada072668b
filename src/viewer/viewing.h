// One viewing of one stored file. Layers, each owning its state and using
// only those below it:
//   viewing       set-up, the page loop, clean-up, the silent run and the
//                 actions of the keys on a page    (display_file.cpp, key_loop.cpp)
//   key table     key event -> action              (view_keys.h)
//   search        typed text -> matches in the file, the page that holds
//                 one, matches shown reversed     (view_search.cpp,
//                 text_search.h; the row 25 prompt: line_prompt.h)
//   frame         header, page number, text window, colours   (frame.h)
//   paging moves  page number, page table, next page to render (paging.h)
//   renderer      the cells of a page and its rows, in code page 437, UTF-8
//                 or Latin-1 (renderer.h; what a cell shows: text/shown_char.h,
//                 text/overstrike.h; the choice: text_encoding.h)
//   block loader  60000-byte blocks of the stored file   (block_loader.h)
//   text source   the stored file's bytes: container or memory (text_source.h)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/block_loader.h"
#include "text/text_search.h"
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
  // The encoding the result keeps: the one shown, unless it is the guess.
  std::optional<TextEncoding> chosen_encoding() const;
  // What follows the page just rendered; no move: leave.
  std::optional<PageMove> choose_move();
  std::optional<PageMove> wait_for_move();
  std::optional<PageMove> silent_run_step();
  // Moves that page through the file: each gives the move that shows the
  // page reached, or none when the page stays (or a read failed: dos_error_).
  std::optional<PageMove> go_to_typed_page();
  std::optional<PageMove> go_to_page(int32_t page);
  // Renders the pages after the current one without drawing while `go_on`
  // holds and the file goes on. The page number is drawn once, for the page
  // reached: the screen is shown only when a key is read.
  std::optional<PageMove> page_silently(const std::function<bool()>& go_on);
  bool resume_at_last_known_page();

  // Search (view_search.cpp).
  std::optional<PageMove> search_typed();
  std::optional<PageMove> next_match(bool forward);
  std::optional<PageMove> search_from(int64_t at, bool forward);
  std::optional<PageMove> go_to_match(int64_t match);
  std::optional<int64_t> find(int64_t at, bool forward, int64_t until, size_t* length = nullptr);
  const SearchPattern& pattern();
  bool search_active() const { return !search_text_.empty(); }
  bool last_match_on_page() const;
  // After a page drawn on screen: finds the matches on it and shows them.
  void find_matches_on_page();
  void show_matches();

  const ViewRequest& request_;
  Console& console_;
  Frame frame_;
  BlockLoader blocks_;
  Renderer renderer_;
  Pager pager_;
  uint16_t marked_page_;
  // The silent run to the marked page: pages are rendered without drawing
  // and without waiting for a key until the marked page is reached.
  bool silent_run_;
  int16_t dos_error_ = 0;
  std::string search_text_;  // typed, code page 437; empty: no search
  std::optional<SearchPattern> pattern_;
  int64_t last_match_ = -1;
  bool initial_search_pending_ = false;
  // What the first block made of the text; none until it was read.
  std::optional<TextEncoding> guessed_encoding_;
  int64_t page_end_ = 0;  // offset after the page on screen
  struct MatchSpan {
    int64_t start;
    int64_t end;
  };
  std::vector<MatchSpan> page_matches_;  // the matches on the page on screen, in order
  std::string notice_;                   // row 25 text for the next page shown
};

}  // namespace zelmor

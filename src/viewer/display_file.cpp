// display_file: one viewing from set-up to clean-up. A failed file
// operation ends the viewing at once and comes back as its I/O result in
// dos_error; the caller decides what to report.
#include "viewer/display_file.h"

#include "platform/files/io_result.h"
#include "viewer/line_prompt.h"
#include "viewer/viewing.h"

namespace zelmor {

Viewing::Viewing(const ViewRequest& request)
    : request_(request),
      console_(request.console),
      frame_(request.console, request.file_name, request.page_numbers_wanted, request.foreground,
             request.background),
      blocks_(request.source, request.buffer, request.textfile_size),
      renderer_(blocks_),
      pager_(renderer_),
      marked_page_(request.marked_page),
      silent_run_(request.marked_page > 1) {}

ViewResult Viewing::run() {
  if (request_.cursor_change) console_.cursor(false);
  frame_.draw_header();
  if (request_.buffer.size() < kBlockSize) {
    dos_error_ = io::kNotEnoughMemory;
  } else {
    dos_error_ = blocks_.open();
  }
  if (dos_error_ == 0) show_pages();
  blocks_.close();
  if (request_.cursor_change) console_.cursor(true);
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  return ViewResult{frame_.foreground(), frame_.background(), marked_page_,
                    dos_error_,          chosen_encoding(),   pager_.shown_offset()};
}

// Pages one after another: render, show the matches of a search on it,
// wait on the page (or step the silent run), frame the next one. Leaving still redraws the page
// number and clears the text window.
void Viewing::show_pages() {
  frame_.clear_text_window();
  if ((dos_error_ = blocks_.load(1)) != 0 || blocks_.file_size() == 0) return;
  guessed_encoding_ = detect_encoding(blocks_.bytes());
  renderer_.set_encoding(request_.encoding.value_or(*guessed_encoding_));
  if (request_.encoding || renderer_.encoding() == TextEncoding::kUtf8) {
    frame_.draw_encoding(renderer_.encoding());
  }
  if (!request_.initial_search.empty()) {
    search_text_ = request_.initial_search;
    initial_search_pending_ = true;
    silent_run_ = true;  // page 1 only, to start the search from
  }
  for (;;) {
    dos_error_ = pager_.render_page(silent_run_ ? nullptr : &console_.total_screen());
    if (dos_error_ != 0) return;
    if (!silent_run_) {
      find_matches_on_page();
      frame_.draw_position(page_end_, blocks_.file_size(), pager_.at_end_of_file());
    }
    if (dos_error_ != 0) return;
    if (!notice_.empty()) draw_row25(console_, notice_);
    notice_.clear();
    const std::optional<PageMove> move = choose_move();
    if (move) pager_.move(*move);
    frame_.draw_page_number(pager_.page());
    frame_.clear_text_window();
    if (!move) return;
  }
}

// A text never read this far keeps the choice it came with.
std::optional<TextEncoding> Viewing::chosen_encoding() const {
  if (!guessed_encoding_) return request_.encoding;
  if (renderer_.encoding() == *guessed_encoding_) return std::nullopt;
  return renderer_.encoding();
}

ViewResult display_file(const ViewRequest& request) {
  return Viewing(request).run();
}

}  // namespace zelmor

// Waiting on a rendered page: the keys act through the key table until one
// leaves the viewing or moves to another page; Enter, F1 and F2 act and keep
// waiting. F3 switches the text's encoding and lays the page on screen out
// again from its start; the pages after it are found again as PgDn reaches
// them, since their starts depend on the widths. During the silent run no
// key is read: the pages up to the marked one are rendered silently.
//
// Moves beyond the next page (End, a typed page number, a match further on)
// render the pages on the way without drawing, as the silent run does, so
// every page start is recorded in order and PgUp works from anywhere.
#include <algorithm>
#include <charconv>
#include <limits>
#include <span>
#include <string>

#include "platform/console/key_help.h"
#include "platform/console/keys.h"
#include "viewer/line_prompt.h"
#include "viewer/view_keys.h"
#include "viewer/viewing.h"

namespace zelmor {

std::optional<PageMove> Viewing::choose_move() {
  if (initial_search_pending_) {
    initial_search_pending_ = false;
    silent_run_ = false;
    std::optional<PageMove> move = search_from(0, true);
    if (dos_error_ != 0) return std::nullopt;
    if (!move) notice_ = "not found";
    return move.value_or(PageMove::kSame);
  }
  return silent_run_ ? silent_run_step() : wait_for_move();
}

// A notice on row 25 stands until the next key, which puts the row back
// before it acts (a colour key then recolours the page's own row).
std::optional<PageMove> Viewing::wait_for_move() {
  std::optional<BottomRowKeeper> under_notice;
  for (;;) {
    const keys::KeyPress key = console_.ReadKeyEvent();
    if (under_notice) {
      under_notice->put_back();
      under_notice.reset();
    }
    const std::optional<ViewAction> action = view_action(key);
    if (!action) continue;
    std::optional<PageMove> move;
    switch (*action) {
      case ViewAction::kMarkPage:
        // The marked page is stored in 16 bits; a deeper page cannot be marked.
        if (pager_.page() <= std::numeric_limits<uint16_t>::max()) {
          marked_page_ = static_cast<uint16_t>(pager_.page());
          under_notice.emplace(console_);
          draw_row25(console_, "page " + std::to_string(pager_.page()) + " marked");
        } else {
          draw_row25(console_, "Page " + std::to_string(pager_.page()) +
                                   " cannot be kept as the mark: marks go up to page 65535");
        }
        break;
      case ViewAction::kLeave:
        return std::nullopt;
      case ViewAction::kNextForeground:
        frame_.step_foreground();
        show_matches();
        break;
      case ViewAction::kNextBackground:
        frame_.step_background();
        show_matches();
        break;
      case ViewAction::kPreviousPage:
        if (pager_.page() != 1) return PageMove::kPrevious;
        break;
      case ViewAction::kNextPage:
        if (!pager_.at_end_of_file()) return PageMove::kNext;
        break;
      case ViewAction::kSwitchEncoding:
        renderer_.set_encoding(next_encoding(renderer_.encoding()));
        pager_.forget_later_pages();
        frame_.draw_encoding(renderer_.encoding());
        return PageMove::kSame;
      case ViewAction::kFirstPage:
        move = go_to_page(1);
        break;
      case ViewAction::kLastPage:
        move = go_to_page(std::numeric_limits<int32_t>::max());
        break;
      case ViewAction::kGoToPage:
        move = go_to_typed_page();
        break;
      case ViewAction::kSearch:
        move = search_typed();
        break;
      case ViewAction::kNextMatch:
        move = next_match(true);
        break;
      case ViewAction::kPreviousMatch:
        move = next_match(false);
        break;
      case ViewAction::kHelp:
        show_key_help(console_, "Keys of the reader",
                      key_help_lines(std::span<const ViewKeyBinding>(kViewKeys), view_action_help));
        break;
    }
    if (dos_error_ != 0) return std::nullopt;
    if (move) return move;
  }
}

// Enter alone, Escape, or the page on screen leaves the page as it was:
// only row 25 is put back, and nothing of the header is drawn again.
std::optional<PageMove> Viewing::go_to_typed_page() {
  BottomRowKeeper under_prompt(console_);
  const std::optional<std::string> typed = read_prompt(console_, ':', digit_key);
  if (!typed || typed->empty()) {
    under_prompt.put_back();
    return std::nullopt;
  }
  int32_t page = std::numeric_limits<int32_t>::max();
  const auto [end, error] = std::from_chars(typed->data(), typed->data() + typed->size(), page);
  if (error == std::errc::result_out_of_range) page = std::numeric_limits<int32_t>::max();
  if (page < 1) page = 1;
  const std::optional<PageMove> move = go_to_page(page);
  if (!move) under_prompt.put_back();
  return move;
}

// A page past the end stops at the last page. A page after the current one
// whose start is known already is shown at once; otherwise the pages are
// found from the last one known.
std::optional<PageMove> Viewing::go_to_page(int32_t page) {
  if (page < pager_.page()) {
    pager_.jump_to(page);
    return PageMove::kJumped;
  }
  if (page == pager_.page() || pager_.at_end_of_file()) return std::nullopt;
  if (pager_.last_page() != 0) page = std::min(page, pager_.last_page());
  if (page <= pager_.known_pages()) {
    pager_.jump_ahead_to(page);
    return PageMove::kJumped;
  }
  if (!resume_at_last_known_page()) return std::nullopt;
  return page_silently([&] { return pager_.page() < page; });
}

// Renders the last page whose start is known, without drawing, when it lies
// after the current one, so paging on starts from there.
bool Viewing::resume_at_last_known_page() {
  if (pager_.known_pages() <= pager_.page()) return true;
  pager_.jump_ahead_to(pager_.known_pages());
  dos_error_ = pager_.render_page(nullptr);
  return dos_error_ == 0;
}

std::optional<PageMove> Viewing::page_silently(const std::function<bool()>& go_on) {
  while (!pager_.at_end_of_file() && go_on()) {
    pager_.move(PageMove::kNext);
    if ((dos_error_ = pager_.render_page(nullptr)) != 0) return std::nullopt;
  }
  return PageMove::kSame;
}

// The pages before the marked one are rendered without drawing in one go,
// as a page number typed is reached; the marked page is then rendered on
// screen. A marked page beyond the file's end (a damaged record) stops the
// run at the last page, which is then rendered again, this time on screen.
std::optional<PageMove> Viewing::silent_run_step() {
  silent_run_ = false;
  if (!page_silently([&] { return pager_.page() + 1 < marked_page_; })) return std::nullopt;
  return pager_.at_end_of_file() ? PageMove::kSame : PageMove::kNext;
}

}  // namespace zelmor

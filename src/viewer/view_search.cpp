// Search in the viewing: the `/` prompt, n and N, the page that holds a
// match, and the matches on the page shown in reverse video. A match is
// searched for from the top of the page on screen, or from the match found
// last while it is on that page. The search reads blocks through the
// viewing's own block loader; the block the renderer stood in is loaded
// again afterwards, so the page on screen keeps its place and PgDn goes on
// from it.
#include <algorithm>

#include "viewer/line_prompt.h"
#include "viewer/viewing.h"

namespace zelmor {

namespace {
constexpr size_t kMostMatchesShown = 4000;  // more than a page has cells
constexpr char kNotFound[] = "not found";
}  // namespace

// Enter alone repeats the last search, as n does; Escape (or Enter alone
// with no search yet) leaves the page as it was, row 25 put back.
std::optional<PageMove> Viewing::search_typed() {
  BottomRowKeeper under_prompt(console_);
  const std::optional<std::string> typed = read_prompt(console_, '/', printable_key);
  if (!typed || (typed->empty() && !search_active())) {
    under_prompt.put_back();
    return std::nullopt;
  }
  if (typed->empty()) return next_match(true);
  search_text_ = *typed;
  last_match_ = -1;
  const std::optional<PageMove> move = search_from(pager_.shown_offset(), true);
  if (!move && dos_error_ == 0) draw_row25(console_, kNotFound);
  return move;
}

std::optional<PageMove> Viewing::next_match(bool forward) {
  if (!search_active()) return std::nullopt;
  const int64_t top = pager_.shown_offset();
  const bool from_match = last_match_on_page();
  const int64_t at = from_match ? last_match_ + (forward ? 1 : 0) : top;
  const std::optional<PageMove> move = search_from(at, forward);
  if (!move && dos_error_ == 0) draw_row25(console_, kNotFound);
  return move;
}

bool Viewing::last_match_on_page() const {
  return last_match_ >= pager_.shown_offset() && last_match_ < page_end_;
}

std::optional<PageMove> Viewing::search_from(int64_t at, bool forward) {
  const std::optional<int64_t> match = find(at, forward, std::numeric_limits<int64_t>::max());
  if (!match) return std::nullopt;
  return go_to_match(*match);
}

// A match before the page on screen, or before the last page start known,
// lies on a known page; one further on is reached by paging on from there.
std::optional<PageMove> Viewing::go_to_match(int64_t match) {
  last_match_ = match;
  if (match < pager_.shown_offset()) {
    pager_.jump_to(pager_.known_page_holding(match));
    return PageMove::kJumped;
  }
  const int32_t holding = pager_.known_page_holding(match);
  if (holding > pager_.page() &&
      (holding < pager_.known_pages() || holding == pager_.last_page())) {
    pager_.jump_ahead_to(holding);
    return PageMove::kJumped;
  }
  if (holding > pager_.page() && !resume_at_last_known_page()) return std::nullopt;
  return page_silently([&] { return pager_.next_offset() <= match; });
}

std::optional<int64_t> Viewing::find(int64_t at, bool forward, int64_t until, size_t* length) {
  const uint16_t in_hand = blocks_.block();
  int16_t error = 0;
  std::optional<int64_t> match = forward ? find_next(blocks_, pattern(), at, error, until, length)
                                         : find_previous(blocks_, pattern(), at, error, length);
  if (error == 0 && blocks_.block() != in_hand) error = blocks_.load(in_hand);
  dos_error_ = error;
  if (error != 0) return std::nullopt;
  return match;
}

const SearchPattern& Viewing::pattern() {
  if (!pattern_ || pattern_->typed() != search_text_ ||
      pattern_->encoding() != renderer_.encoding()) {
    pattern_.emplace(search_text_, renderer_.encoding());
  }
  return *pattern_;
}

// A match that begins on the page before and runs onto this one counts too.
void Viewing::find_matches_on_page() {
  page_end_ = pager_.at_end_of_file() ? blocks_.file_size() : pager_.next_offset();
  page_matches_.clear();
  if (!search_active()) return;
  const auto reach_back = static_cast<int64_t>(pattern().reach()) - 1;
  int64_t at = std::max<int64_t>(pager_.shown_offset() - reach_back, 0);
  while (page_matches_.size() < kMostMatchesShown) {
    size_t length = 0;
    const std::optional<int64_t> match = find(at, true, page_end_, &length);
    if (!match) break;
    if (*match + static_cast<int64_t>(length) > pager_.shown_offset()) {
      page_matches_.push_back({*match, *match + static_cast<int64_t>(length)});
    }
    at = *match + 1;
  }
  show_matches();
}

// A cell lies in some match exactly when it lies in the last match that
// begins at or before it (matches follow one another). The match n or N
// reached last stands out from the others on the page.
void Viewing::show_matches() {
  if (page_matches_.empty()) return;
  for (int index = 0; index < kScreenRows * kScreenColumns; ++index) {
    const int64_t offset = renderer_.cell_offset(index);
    if (offset < 0) continue;
    const auto after =
        std::upper_bound(page_matches_.begin(), page_matches_.end(), offset,
                         [](int64_t at, const MatchSpan& match) { return at < match.start; });
    if (after != page_matches_.begin() && offset < std::prev(after)->end) {
      frame_.reverse_cell(index, std::prev(after)->start == last_match_);
    }
  }
}

}  // namespace zelmor

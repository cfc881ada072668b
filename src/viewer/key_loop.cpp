// Waiting on a rendered page: the keys act through the key table until one
// leaves the viewing or moves to another page; Enter, F1 and F2 act and keep
// waiting. F3 switches the text's encoding and lays the page on screen out
// again from its start; the pages after it are found again as PgDn reaches
// them, since their starts depend on the widths. During the silent run no
// key is read: every page moves one on.
#include <limits>

#include "platform/console/keys.h"
#include "viewer/view_keys.h"
#include "viewer/viewing.h"

namespace zelmor {

std::optional<PageMove> Viewing::choose_move() {
  return silent_run_ ? silent_run_step() : wait_for_move();
}

std::optional<PageMove> Viewing::wait_for_move() {
  for (;;) {
    const std::optional<ViewAction> action = view_action(console_.ReadKeyEvent());
    if (!action) continue;
    switch (*action) {
      case ViewAction::kMarkPage:
        // The marked page is stored in 16 bits; a deeper page cannot be marked.
        if (pager_.page() <= std::numeric_limits<int16_t>::max()) {
          format = static_cast<int16_t>(pager_.page());
        }
        break;
      case ViewAction::kLeave:
        return std::nullopt;
      case ViewAction::kNextForeground:
        frame_.step_foreground();
        break;
      case ViewAction::kNextBackground:
        frame_.step_background();
        break;
      case ViewAction::kPreviousPage:
        if (pager_.page() != 1) return PageMove::kPrevious;
        break;
      case ViewAction::kNextPage:
        if (!pager_.at_end_of_file()) return PageMove::kNext;
        break;
      case ViewAction::kSwitchEncoding:
        renderer_.set_encoding(renderer_.encoding() == TextEncoding::kUtf8 ? TextEncoding::kCp437
                                                                           : TextEncoding::kUtf8);
        frame_.draw_encoding(renderer_.encoding());
        return PageMove::kSame;
    }
  }
}

// A marked page beyond the file's end (a damaged record) stops the run at
// the last page, which is then rendered again, this time on screen.
PageMove Viewing::silent_run_step() {
  if (pager_.at_end_of_file()) {
    silent_run_ = false;
    return PageMove::kSame;
  }
  if (pager_.page() + 1 == format) silent_run_ = false;
  return PageMove::kNext;
}

}  // namespace zelmor

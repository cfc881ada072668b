// The row 25 prompt; see line_prompt.h.
#include "viewer/line_prompt.h"

#include <algorithm>
#include <utility>

#include "platform/console/keys.h"
#include "platform/console/palette.h"

namespace zelmor {

namespace {

constexpr int kPromptRow = kScreenRows;

// The cursor stands where the next character typed goes while a prompt
// waits, and is as it was before once it is answered.
class CursorShown {
 public:
  // The visibility found is read into was_ before the body turns the cursor on, so the destructor
  // can restore it on whichever return ends the prompt.
  explicit CursorShown(Console& console) : console_(console), was_(console.cursor_visible()) {
    console_.cursor(true);
  }
  ~CursorShown() { console_.cursor(was_); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  Console& console_;
  bool was_;
};

}  // namespace

void draw_row25(Console& console, std::string_view cp437_text) {
  // GotoXY counts from the window's corner, so the full screen must be set first for row 25 to be
  // reached.
  console.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console, Role::kStatus);
  console.GotoXY(1, kPromptRow);
  console.ClrEol();
  console.WriteCells(cp437_text);
  console.bottom_row_notice(true);
}

// Make this before draw_row25: the row and notice state are copied as they stand now.
BottomRowKeeper::BottomRowKeeper(Console& console)
    : console_(console),
      row_(std::as_const(console).total_screen()[kPromptRow - 1]),
      notice_(console.bottom_row_notice()) {}

void BottomRowKeeper::put_back() {
  console_.total_screen()[kPromptRow - 1] = row_;
  console_.bottom_row_notice(notice_);
}

std::optional<std::string> read_prompt(Console& console, char lead, PromptAccepts accepts) {
  return read_prompt(console, std::string_view(&lead, 1), std::string(), accepts);
}

std::optional<std::string> read_prompt(Console& console, std::string_view label,
                                       std::string initial, PromptAccepts accepts) {
  const CursorShown shown(console);
  std::string text = std::move(initial);
  for (;;) {
    // Redrawing the whole row each round also erases the character Backspace took.
    draw_row25(console, std::string(label) + text);
    // With label ":" and text "12" this is 1 + 2 + 1 = column 4; a longer line holds the cursor at
    // the last column.
    const auto typed_to = static_cast<int>(label.size() + text.size()) + 1;
    console.GotoXY(std::min(typed_to, kScreenColumns), kPromptRow);
    const keys::KeyPress key = console.ReadKeyEvent();
    if (key.is_extended()) continue;
    if (key.ch == keys::kEnter) return text;
    if (key.ch == keys::kEscape || key.ch == keys::kCtrlC) return std::nullopt;
    if (key.ch == keys::kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (text.size() < kPromptLength && accepts(key.ch)) {
      // The limit counts the initial text too; an initial text already past it is kept whole but
      // cannot grow.
      text.push_back(static_cast<char>(key.ch));
    }
  }
}

}  // namespace zelmor

// The row 25 prompt; see line_prompt.h.
#include "viewer/line_prompt.h"

#include <utility>

#include "platform/console/keys.h"
#include "platform/console/palette.h"

namespace zelmor {

namespace {
constexpr int kPromptRow = kScreenRows;
}  // namespace

void draw_row25(Console& console, std::string_view cp437_text) {
  console.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console, Role::kStatus);
  console.GotoXY(1, kPromptRow);
  console.ClrEol();
  console.WriteCells(cp437_text);
  console.bottom_row_notice(true);
}

std::optional<std::string> read_prompt(Console& console, char lead, PromptAccepts accepts) {
  return read_prompt(console, std::string_view(&lead, 1), std::string(), accepts);
}

std::optional<std::string> read_prompt(Console& console, std::string_view label,
                                       std::string initial, PromptAccepts accepts) {
  std::string text = std::move(initial);
  for (;;) {
    draw_row25(console, std::string(label) + text);
    const keys::KeyPress key = console.ReadKeyEvent();
    if (key.is_extended()) continue;
    if (key.ch == keys::kEnter) return text;
    if (key.ch == keys::kEscape || key.ch == keys::kCtrlC) return std::nullopt;
    if (key.ch == keys::kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (text.size() < kPromptLength && accepts(key.ch)) {
      text.push_back(static_cast<char>(key.ch));
    }
  }
}

}  // namespace zelmor

// The one-line prompt on screen row 25: a lead character, then the text as
// typed; Backspace takes back the last character, Enter gives the text,
// Escape or Ctrl-C gives nothing. Only the keys the caller accepts are
// typed; others are ignored. The cursor is shown after the text while the
// prompt waits. Row 25 is left holding the prompt; the caller redraws it.
// Also the row 25 notices ("not found").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace zelmor {

constexpr size_t kPromptLength = 70;  // typed characters at most

using PromptAccepts = bool (*)(uint8_t ch);

std::optional<std::string> read_prompt(Console& console, char lead, PromptAccepts accepts);
// The same after a label of any length, the text starting as `initial`.
std::optional<std::string> read_prompt(Console& console, std::string_view label,
                                       std::string initial, PromptAccepts accepts);

// Row 25 from column 1, in white on black, the rest of the row cleared;
// the row counts as a notice the user must see until it is cleared. Every
// byte is a cell (a stored name in a prompt never moves the text).
void draw_row25(Console& console, std::string_view cp437_text);

// Row 25 as it stood when this was made, with its notice state: put back
// when a prompt comes to nothing, so the screen is left exactly as it was.
class BottomRowKeeper {
 public:
  explicit BottomRowKeeper(Console& console);
  void put_back();

 private:
  Console& console_;
  ScreenRow row_;
  bool notice_;
};

inline bool printable_key(uint8_t ch) {
  return ch >= 32 && ch != 127;
}
inline bool digit_key(uint8_t ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace zelmor

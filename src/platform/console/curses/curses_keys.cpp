// Key translation; see curses_keys.h.
#include "platform/console/curses/curses_keys.h"

#include <curses.h>

#include <string_view>

namespace zelmor::curses_keys {
namespace {

// Sequences some terminals send for these keys without their terminfo entry
// saying so.
constexpr struct {
  const char* sequence;
  // Several sequences can share one code, because the library maps each sequence to a code and not
  // the other way round.
  int code;
} kKeyFallbacks[] = {
    {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[[E", KEY_F(5)},
};

// Keys the terminal library reports by code.
std::optional<keys::KeyEvent> named_code(int code) {
  using keys::Named;
  // These codes are constants of curses.h, so they can be case labels; codes the library assigns
  // at run time are left to extended_name_code().
  switch (code) {
    case KEY_UP:
      return keys::named_key(Named::kUpArrow);
    case KEY_DOWN:
      return keys::named_key(Named::kDownArrow);
    case KEY_LEFT:
      return keys::named_key(Named::kLeftArrow);
    case KEY_RIGHT:
      return keys::named_key(Named::kRightArrow);
    case KEY_HOME:
    // The corners of the numeric keypad (A1, C1, A3, C3) count as Home, End, Page Up and Page
    // Down.
    case KEY_A1:
      return keys::named_key(Named::kHomeKey);
    case KEY_END:
    case KEY_C1:
      return keys::named_key(Named::kEndKey);
    case KEY_PPAGE:
    case KEY_A3:
      return keys::named_key(Named::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return keys::named_key(Named::kPageDown);
    case KEY_IC:
      return keys::named_key(Named::kInsertKey);
    case KEY_DC:
      return keys::named_key(Named::kDeleteKey);
    // curses has no code named for Shift-Up or Shift-Down; xterm-like terminfo entries report them
    // as scroll backward and scroll forward. The 2 here and below is xterm's modifier number for
    // Shift: one more than the Shift bit that pick() in key_decoder.cpp tests.
    case KEY_SR:
      return keys::named_key(Named::kUpArrow, 2);
    case KEY_SF:
      return keys::named_key(Named::kDownArrow, 2);
    case KEY_SLEFT:
      return keys::named_key(Named::kLeftArrow, 2);
    case KEY_SRIGHT:
      return keys::named_key(Named::kRightArrow, 2);
    case KEY_SHOME:
      return keys::named_key(Named::kHomeKey, 2);
    case KEY_SEND:
      return keys::named_key(Named::kEndKey, 2);
    case KEY_SPREVIOUS:
      return keys::named_key(Named::kPageUp, 2);
    case KEY_SNEXT:
      return keys::named_key(Named::kPageDown, 2);
    case KEY_SIC:
      return keys::named_key(Named::kInsertKey, 2);
    case KEY_SDC:
      return keys::named_key(Named::kDeleteKey, 2);
    case KEY_BACKSPACE:
      return keys::kBackspace;
    case KEY_ENTER:
      return keys::kEnter;
    case KEY_BTAB:
      return keys::extended(keys::kShiftTab);
    default:
      return std::nullopt;
  }
}

// F1-F12 come as F1-F12, with Shift as F13-F24, Ctrl as F25-F36,
// Ctrl-Shift as F37-F48 and Alt as F49-F60.
std::optional<keys::KeyEvent> function_code(int code) {
  // These bounds keep n within 0 to 59, so n / 12 stays inside the five entries of kModifiers.
  if (code < KEY_F(1) || code > KEY_F(60)) return std::nullopt;
  constexpr int kModifiers[] = {1, 2, 5, 6, 3};
  const int n = code - KEY_F(1);
  // KEY_F(29) gives n = 28: key 28 % 12 + 1 = 5 and modifier kModifiers[2] = 5, which is Ctrl-F5.
  return keys::function_key(n % 12 + 1, kModifiers[n / 12]);
}

// Modified keys the library knows only by extended names, such as "kUP5".
std::optional<keys::KeyEvent> extended_name_code(int code) {
  // The number of such a key is not fixed at compile time, so its name is what identifies it.
  const char* name = keyname(code);
  if (name == nullptr) return std::nullopt;
  const std::string_view n(name);
  // The last character must be an xterm modifier digit, 2 (Shift) to 8 (Ctrl-Alt-Shift). "kUP5"
  // splits into the base "kUP" and modifier 5, Ctrl.
  if (n.size() < 3 || n.back() < '2' || n.back() > '8') return std::nullopt;
  const int modifier = n.back() - '0';
  const std::string_view base = n.substr(0, n.size() - 1);
  using keys::Named;
  constexpr struct {
    std::string_view name;
    Named key;
  } kNames[] = {{"kUP", Named::kUpArrow},    {"kDN", Named::kDownArrow},
                {"kLFT", Named::kLeftArrow}, {"kRIT", Named::kRightArrow},
                {"kHOM", Named::kHomeKey},   {"kEND", Named::kEndKey},
                {"kPRV", Named::kPageUp},    {"kNXT", Named::kPageDown},
                {"kIC", Named::kInsertKey},  {"kDC", Named::kDeleteKey}};
  for (const auto& entry : kNames) {
    if (entry.name == base) return keys::named_key(entry.key, modifier);
  }
  return std::nullopt;
}

}  // namespace

void define_fallbacks() {
  for (const auto& fallback : kKeyFallbacks) {
    // key_defined() returns 0 only for a sequence that is neither bound nor in conflict with a
    // longer one, so what the terminfo entry already binds keeps its meaning.
    if (key_defined(fallback.sequence) == 0) define_key(fallback.sequence, fallback.code);
  }
}

// Goes from fixed codes to function keys to a lookup by name, so the string comparisons run only
// for codes the first two do not know. The tests ask whether a key was found, not whether its
// value is nonzero.
std::optional<keys::KeyEvent> key_of_code(int code) {
  if (auto k = named_code(code)) return k;
  if (auto f = function_code(code)) return f;
  return extended_name_code(code);
}

}  // namespace zelmor::curses_keys

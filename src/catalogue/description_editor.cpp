// Backspace blanks the character under the cursor when there is one (or at
// the first position), otherwise the one before it, then steps left; this is
// what makes Backspace right after typing erase the last letter typed.
#include "catalogue/description_editor.h"

#include "platform/console/keys.h"

namespace zelmor {
namespace {

struct Field {
  Console& console;
  std::string& text;
  int startx;
  int row;
  int max;
  int x = 1;  // editing position, 1..max

  void put(int position, uint8_t c) {
    text[static_cast<size_t>(position - 1)] = static_cast<char>(c);
    set_cp437(console.total_screen()[row - 1][startx + position - 2], c);
  }
  void move_to(int position) {
    x = position;
    console.GotoXY(startx + x - 1, row);
  }
  void type(uint8_t c) {
    put(x, c);
    if (x < max) move_to(x + 1);
  }
  void backspace() {
    if (text[static_cast<size_t>(x - 1)] != ' ' || x == 1) {
      put(x, ' ');
    } else {
      put(x - 1, ' ');
    }
    if (x > 1) move_to(x - 1);
  }
  void arrow(uint8_t scan) {
    if (scan == keys::kLeft && x > 1) move_to(x - 1);
    if (scan == keys::kRight && x < max) move_to(x + 1);
  }
};

}  // namespace

std::string fast_string(Console& console, std::string str, uint8_t max) {
  console.cursor(true);
  const std::string as_passed = str;
  if (str.size() < max) str.append(max - str.size(), ' ');

  Field field{console, str, console.WhereX(), console.WhereY(), max};
  for (;;) {
    const keys::KeyPress key = console.ReadKeyEvent();
    const uint8_t ch = key.ch;
    if (ch == keys::kEscape || ch == keys::kCtrlC) {
      console.cursor(false);
      return as_passed;
    }
    if (ch == keys::kEnter) {
      console.cursor(false);
      return str;
    }
    if (ch >= 32 && ch <= 254) {
      field.type(ch);
    } else if (ch == keys::kBackspace) {
      field.backspace();
    } else if (key.is_extended()) {
      field.arrow(key.scan);
    }
  }
}

}  // namespace zelmor

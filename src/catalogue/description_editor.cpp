// Backspace blanks the character under the cursor when there is one (or at
// the first position), otherwise the one before it, then steps left; this is
// what makes Backspace right after typing erase the last letter typed.
#include "catalogue/description_editor.h"

#include <optional>

#include "platform/console/keys.h"

namespace zelmor {
namespace {

struct Field {
  Console& console;
  std::string& text;
  int column;  // of the field's first character
  int row;
  int width;
  int at = 1;  // editing position, 1..width

  void put(int position, uint8_t c) {
    text[static_cast<size_t>(position - 1)] = static_cast<char>(c);
    set_cp437(console.total_screen()[row - 1][column + position - 2], c);
  }
  void move_to(int position) {
    at = position;
    console.GotoXY(column + at - 1, row);
  }
  void type(uint8_t c) {
    put(at, c);
    if (at < width) move_to(at + 1);
  }
  void backspace() {
    if (text[static_cast<size_t>(at - 1)] != ' ' || at == 1) {
      put(at, ' ');
    } else {
      put(at - 1, ' ');
    }
    if (at > 1) move_to(at - 1);
  }
  void arrow(uint8_t scan) {
    if (scan == keys::kLeft && at > 1) move_to(at - 1);
    if (scan == keys::kRight && at < width) move_to(at + 1);
  }
  void act(FieldAction action) {
    switch (action) {
      case FieldAction::kBlankField:
        for (int position = 1; position <= width; ++position) put(position, ' ');
        move_to(1);
        return;
      case FieldAction::kBlankCharacter:
        put(at, ' ');
        return;
    }
  }
};

}  // namespace

std::string edit_in_place(Console& console, std::string text, uint8_t width) {
  console.cursor(true);
  const std::string as_passed = text;
  if (text.size() < width) text.append(width - text.size(), ' ');

  Field field{console, text, console.WhereX(), console.WhereY(), width};
  for (;;) {
    const keys::KeyPress key = console.ReadKeyEvent();
    const uint8_t ch = key.ch;
    if (ch == keys::kEscape || ch == keys::kCtrlC) {
      console.cursor(false);
      return as_passed;
    }
    if (ch == keys::kEnter) {
      console.cursor(false);
      return text;
    }
    if (const std::optional<FieldAction> action = bound_action(kFieldKeys, key)) {
      field.act(*action);
    } else if (ch >= 32 && ch <= 254) {
      field.type(ch);
    } else if (ch == keys::kBackspace) {
      field.backspace();
    } else if (key.is_extended()) {
      field.arrow(key.scan);
    }
  }
}

}  // namespace zelmor

// The help box; see key_help.h. It is drawn into the cells directly, as the
// wait notice is, so the console's window, cursor and attribute stay as the
// screen under it left them.
#include "platform/console/key_help.h"

#include <algorithm>

#include "platform/console/palette.h"

namespace zelmor {
namespace {

// Four columns stay free on each side of the box: 4 + 72 = 76 of 80.
constexpr int kBoxLeft = 4;  // columns from 0
constexpr int kBoxWidth = 72;
constexpr int kBoxTop = 1;  // rows from 0: the box stands on rows 2..23
// With the two border rows, 20 text rows make 22, so the box ends at row index 22.
constexpr size_t kMostTextRows = 20;
constexpr size_t kKeysWidth = 24;
constexpr uint8_t kBoxHorizontal = 0xC4, kBoxVertical = 0xB3;
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// Replaces the whole cell, so a code point, span, overstrike or marks left from the screen below
// don't show through the box.
void put(ScreenRow& row, int column, uint8_t c, uint8_t box_attribute) {
  row[static_cast<size_t>(column)] = screen_cell_record{c, box_attribute};
}

}  // namespace

// Only the first place is filled; a form without one comes back unchanged.
std::string hint_text(keys::KeyPress key, std::string_view form) {
  std::string text(form);
  const size_t place = text.find(kKeyNamePlace);
  if (place != std::string::npos) text.replace(place, kKeyNamePlace.size(), keys::key_name(key));
  return text;
}

std::vector<std::string> key_help_text(const std::string& title,
                                       std::span<const KeyHelpLine> lines) {
  std::vector<std::string> text{title, ""};
  for (const KeyHelpLine& line : lines) {
    std::string keys = line.keys;
    // At least one space always follows the keys: 10 characters are padded to 24, but 24 become 25
    // and push that row's description right.
    keys.resize(std::max(keys.size() + 1, kKeysWidth), ' ');
    text.push_back(keys + line.what);
  }
  text.push_back("");
  text.push_back("Any key returns.");
  // Four rows surround the lines, so 16 lines make exactly 20. With 17 this blank goes; with 18
  // the next one goes too.
  if (text.size() > kMostTextRows) text.erase(text.begin() + 1);  // the blank under the title
  if (text.size() > kMostTextRows) text.erase(text.end() - 2);    // the blank above the last
  return text;
}

void show_key_help(Console& console, const std::string& title, std::span<const KeyHelpLine> lines) {
  const std::vector<std::string> text = key_help_text(title, lines);
  // A copy, taken before the first cell is drawn; `screen` below is a reference to the live cells.
  const ScreenType under = console.total_screen();
  const bool notice_under = console.bottom_row_notice();
  ScreenType& screen = console.total_screen();
  const int inner = kBoxWidth - 2;
  const auto rows = static_cast<int>(text.size());
  const uint8_t box = role_attribute(Role::kHelpBox, console.monochrome());
  for (int r = 0; r < rows + 2; ++r) {
    ScreenRow& row = screen[static_cast<size_t>(kBoxTop + r)];
    const bool edge = r == 0 || r == rows + 1;
    put(row, kBoxLeft, edge ? (r == 0 ? kTopLeft : kBottomLeft) : kBoxVertical, box);
    put(row, kBoxLeft + kBoxWidth - 1, edge ? (r == 0 ? kTopRight : kBottomRight) : kBoxVertical,
        box);
    for (int c = 1; c <= inner; ++c) {
      uint8_t ch = edge ? kBoxHorizontal : ' ';
      // Column 1 stays blank as a margin. Row 0 is the border, so text row r - 1 is read only when
      // `edge` is false. Text past the 69th character is cut off at the border.
      if (!edge && c >= 2 && static_cast<size_t>(c - 2) < text[static_cast<size_t>(r - 1)].size()) {
        ch = static_cast<uint8_t>(text[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 2)]);
      }
      put(row, kBoxLeft + c, ch, box);
    }
  }
  console.bottom_row_notice(false);
  console.ReadKeyEvent();
  // The cells go back only after the key has been read, and the notice state saved above follows
  // them.
  console.total_screen() = under;
  console.bottom_row_notice(notice_under);
}

}  // namespace zelmor

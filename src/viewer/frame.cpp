// The frame around the text: the two header rows, the page number, the
// coloured text window (rows 3..25) and the recolouring by F1 and F2. All of
// it goes through the console except the recolouring, which rewrites the
// attribute bytes of whole rows and leaves the characters as they are.
#include "viewer/viewing.h"

namespace zelmor {

namespace {

constexpr uint8_t kHeaderFore = White;
constexpr uint8_t kHeaderBack = Black;
constexpr int kTextTop = 3;

}  // namespace

void Viewing::draw_header() {
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  console_.TextColor(kHeaderFore);
  console_.TextBackground(kHeaderBack);
  console_.GotoXY(1, 1);
  console_.ClrEol();
  console_.WriteLn(file_name);
  if (!console_.monochrome()) {
    console_.GotoXY(15, 1);
    console_.WriteLn("F1= Foreground    F2= Background");
  }
  console_.GotoXY(50, 1);
  console_.WriteLn("   Enter= mark page");
  console_.GotoXY(1, 2);
  console_.ClrEol();
}

void Viewing::draw_page_number() {
  console_.Window(1, 1, kScreenColumns, kScreenRows);
  if (!page_numbers_wanted) return;
  console_.TextColor(kHeaderFore);
  console_.TextBackground(kHeaderBack);
  console_.GotoXY(70, 2);
  console_.ClrEol();
  console_.Write("Page  ");
  console_.WriteInt(page);
  console_.WriteLn();
}

// The text window is cleared in the file's colours once per page; the
// renderer then only stores characters.
void Viewing::clear_text_window() {
  console_.TextColor(foreground);
  console_.TextBackground(bblue);
  console_.Window(1, kTextTop, kScreenColumns, kScreenRows);
  console_.ClrScr();
}

// Works on a copy and puts it back whole, so the screen never shows a
// half-recoloured state.
void Viewing::recolour(int first_row) {
  saved_screen = total_screen;
  const auto attr = static_cast<uint8_t>((bblue << 4) | foreground);
  for (int row = first_row; row <= kScreenRows; ++row) {
    for (auto& cell : saved_screen[row - 1]) cell.Attrib = attr;
  }
  total_screen = saved_screen;
}

}  // namespace zelmor

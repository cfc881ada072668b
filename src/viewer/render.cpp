// The renderer: turns the bytes of buf into the character bytes of the text
// area (screen rows 3..24, and row 25 for an overflow character), one page
// at a time. A page may start in one block and end in a later one; each
// block is a rendering pass that goes on at (LastY, FinalX) on the same page.
//
// Characters are stored straight into the cells; attributes come from the
// last clearing of the text window. During the silent run nothing is
// stored but every position advances exactly as when drawing, so the page
// boundaries found are the ones the user will see.
#include "viewer/viewing.h"

namespace zelmor {

namespace {

constexpr uint8_t kTextRows = 22;
constexpr uint8_t kFullRow = 80;

bool takes_blank(uint8_t b) {
  return b <= 8 || b == 11 || b == 12 || (b >= 14 && b <= 27) || b == 255;
}

}  // namespace

// Cell (X, Y) is screen row Y + 2, column X. Cells follow each other row
// after row, so column 81 is the first cell of the next row.
void Viewing::put_cell(uint8_t c) {
  if (opening_entrance) return;
  const int index = (Y + 1) * kScreenColumns + (X - 1);
  total_screen[index / kScreenColumns][index % kScreenColumns].Charactr = c;
}

void Viewing::render_byte(uint8_t b) {
  if ((b == 10 || b == 13 || b == 255) && !just_had_13) {
    ++Y;
    X = 1;
  } else if (b == LF || b == CR || (b >= 28 && b <= 31)) {
    // Takes no room.
  } else if (takes_blank(b)) {
    put_cell(' ');
    ++X;
  } else if (b == 9) {
    X = static_cast<uint8_t>(((X - 1) / tab_size) * tab_size + tab_size + 1);
    if (X > kFullRow) {
      ++Y;
      X = static_cast<uint8_t>(X - kFullRow);
    }
  } else {
    put_cell(b);
    ++X;
  }
}

// The block ran out in the middle of the page and more of the file follows.
// The page's start is recorded now, in the block it began in; a page that
// crosses a second boundary keeps that first record. The next pass resumes
// at exactly this row and column, a full row (X = 81) included, so where a
// block boundary falls never changes what is shown.
void Viewing::block_used_up_mid_page() {
  if (!bug_fix) {
    page_bufcounter.record(page, static_cast<uint16_t>(first_bufcounter), last_block);
  }
  current_block = static_cast<uint16_t>(current_block + 1);
  block_change_required = true;
  first_bufcounter = 1;
  LastY = Y;
  FinalX = X;
  special_block_change_required = true;
  bug_fix = true;
  special_switch = true;
  Y = kTextRows + 1;
}

// A page other than the first swallows a leading 10 or 13: the end of the
// line that closed the page before. A pass that continues a page in the next
// block keeps just_had_13 from the byte before the boundary instead.
void Viewing::rendering_pass() {
  if (!special_block_change_required) just_had_13 = (page > 1);
  block_change_required = false;
  bufcounter = first_bufcounter;
  Y = LastY;
  while (Y <= kTextRows) {
    X = FinalX;
    while (X <= kFullRow + 1 && Y <= kTextRows && bufcounter <= TotalNumRead) {
      const uint8_t b = buf[bufcounter - 1];
      render_byte(b);
      ++bufcounter;
      just_had_13 = (b == 13);
      if (X > kFullRow) {
        FinalX = static_cast<uint8_t>(X - kFullRow);
      } else if (bufcounter - 1 == TotalNumRead || X <= tab_size) {
        FinalX = X;
      } else {
        FinalX = 1;
      }
    }
    if (bufcounter > TotalNumRead && Y <= kTextRows && X <= kFullRow + 1 &&
        bufcounter_accum != SizeOfInputFile) {
      block_used_up_mid_page();
    }
    ++Y;
  }
}

// Renders the page set up by the paging moves, loading its first block and
// every further block the page runs into.
void Viewing::render_page() {
  page_FinalX = FinalX;
  do {
    if (block_change_required) {
      LoadFile(current_block, last_block);
      if (read_quit_flag) return;
    }
    rendering_pass();
  } while (block_change_required);
}

}  // namespace zelmor

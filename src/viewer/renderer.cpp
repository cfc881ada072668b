// Byte rules and rows of a page; see renderer.h.
#include "viewer/renderer.h"

namespace zelmor {

namespace {

constexpr uint8_t kTextRows = 22;
constexpr uint8_t kFullRow = 80;
constexpr uint8_t kTabSize = 8;
constexpr uint8_t kLF = 10;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLineBreak255 = 255;

bool takes_blank(uint8_t b) {
  return b <= 8 || b == 11 || b == 12 || (b >= 14 && b <= 27) || b == kLineBreak255;
}

bool takes_no_room(uint8_t b) {
  return b == kLF || b == kCR || (b >= 28 && b <= 31);
}

// Where rendering goes on should it stop after the byte just rendered:
// after an overflow character (X = 82), at column 2 of the next row; after
// a page ended by a line break or a tab, at column 1 of the next page (a tab
// past a full row 22 reaches column 9 of a row no longer on the page). Where
// the block ends plays no part: a block used up mid-page resumes at its own
// row and column.
uint8_t next_row_column(uint8_t x) {
  if (x > kFullRow) return static_cast<uint8_t>(x - kFullRow);
  return x <= kTabSize ? x : 1;
}

}  // namespace

// Cell (X, Y) is screen row Y + 2, column X. Cells follow each other row
// after row, so column 81 is the first cell of the next row.
void Renderer::put_cell(uint8_t c) {
  if (screen_ == nullptr) return;
  const int index = (Y + 1) * kScreenColumns + (X - 1);
  set_cp437((*screen_)[index / kScreenColumns][index % kScreenColumns], c);
}

// A 10 or 13 right after a 13 is swallowed; 255 there shows as a blank.
void Renderer::render_byte(uint8_t b) {
  if ((b == kLF || b == kCR || b == kLineBreak255) && !just_had_13) {
    ++Y;
    X = 1;
  } else if (takes_no_room(b)) {
    // A swallowed 10 or 13, or 28..31.
  } else if (takes_blank(b)) {
    put_cell(' ');
    ++X;
  } else if (b == '\t') {
    X = static_cast<uint8_t>(((X - 1) / kTabSize) * kTabSize + kTabSize + 1);
    if (X > kFullRow) {
      ++Y;
      X = static_cast<uint8_t>(X - kFullRow);
    }
  } else {
    put_cell(b);
    ++X;
  }
}

// A page other than the first swallows a leading 10 or 13: the end of the
// line that closed the page before. A pass that continues a page in the next
// block keeps just_had_13 from the byte before the boundary instead. When
// the block runs out mid-page, the next pass resumes at exactly this row and
// column, a full row (X = 81) included.
bool Renderer::rendering_pass(int32_t first_bufcounter) {
  if (!continuing_page_) just_had_13 = later_page_;
  const std::span<const uint8_t> bytes = blocks_.bytes();
  bufcounter = first_bufcounter;
  Y = LastY;
  while (Y <= kTextRows) {
    X = FinalX;
    while (X <= kFullRow + 1 && Y <= kTextRows && !block_used_up()) {
      const uint8_t b = bytes[static_cast<size_t>(bufcounter - 1)];
      render_byte(b);
      ++bufcounter;
      just_had_13 = (b == kCR);
      FinalX = next_row_column(X);
    }
    if (block_used_up() && Y <= kTextRows && X <= kFullRow + 1 && !blocks_.is_last_block()) {
      LastY = Y;
      FinalX = X;
      continuing_page_ = true;
      return true;
    }
    ++Y;
  }
  return false;
}

int16_t Renderer::render_page(const PageStart& start, bool later_page, ScreenType* screen) {
  screen_ = screen;
  later_page_ = later_page;
  continuing_page_ = false;
  LastY = 1;
  FinalX = start.column;
  uint16_t block = start.block;
  int32_t position = start.position;
  for (;;) {
    if (block != blocks_.block()) {
      if (const int16_t code = blocks_.load(block); code != 0) return code;
    }
    if (!rendering_pass(position)) return 0;
    ++block;
    position = 1;
  }
}

PageStart Renderer::next_page_start() const {
  if (block_used_up()) return PageStart{static_cast<uint16_t>(blocks_.block() + 1), 1, FinalX};
  return PageStart{blocks_.block(), bufcounter, FinalX};
}

bool Renderer::at_end_of_file() const {
  return blocks_.is_last_block() && block_used_up();
}

}  // namespace zelmor

// The renderer: turns the bytes of the stored file into the character bytes
// of the text area (screen rows 3..24, and row 25 for an overflow
// character), one page at a time, loading every block the page runs into.
// A page may start in one block and end in a later one; each block is a
// rendering pass that goes on at (LastY, FinalX) on the same page, so where
// a block ends never changes what is shown.
//
// Characters are stored straight into the cells; attributes come from the
// last clearing of the text window. With no screen (the silent run) nothing
// is stored but every position advances exactly as when drawing, so the
// page boundaries found are the ones the user will see.
//
// Invariants: positions in a block count from 1 and never pass the block's
// length; the column X stays within 1..82 and the row Y within 1..23 while a
// byte is rendered, so every cell written lies in screen rows 3..25.
#pragma once

#include <cstdint>

#include "platform/console/screen.h"
#include "viewer/block_loader.h"

namespace zelmor {

// Where a page begins: the block holding its first byte, the position of
// that byte in the block (from 1), and the column its first row starts at.
struct PageStart {
  uint16_t block = 1;
  int32_t position = 1;
  uint8_t column = 1;
  friend bool operator==(const PageStart&, const PageStart&) = default;
};

class Renderer {
 public:
  explicit Renderer(BlockLoader& blocks) : blocks_(blocks) {}

  // Renders the page beginning at `start` into `screen`, or nowhere when it
  // is null. `later_page`: the page is not the file's first. Returns 0 or
  // the I/O result of a failed block load.
  int16_t render_page(const PageStart& start, bool later_page, ScreenType* screen);

  // After a page: where the page after it begins.
  PageStart next_page_start() const;
  // After a page: the file's last block is in hand and all of it rendered.
  bool at_end_of_file() const;

 private:
  // Returns true when the block ran out in the middle of the page and more
  // of the file follows.
  bool rendering_pass(int32_t first_bufcounter);
  void render_byte(uint8_t b);
  void put_cell(uint8_t c);
  bool block_used_up() const { return bufcounter > block_length(); }
  int32_t block_length() const { return static_cast<int32_t>(blocks_.bytes().size()); }

  BlockLoader& blocks_;
  ScreenType* screen_ = nullptr;
  bool later_page_ = false;
  bool continuing_page_ = false;  // this pass goes on with a page begun in an earlier block
  bool just_had_13 = false;       // the byte rendered last was a carriage return
  uint8_t X = 1;                  // column; 81 and 82 occur after the row is full
  uint8_t Y = 1;                  // row of the text area
  uint8_t FinalX = 1;             // column the next row of rendering starts at
  uint8_t LastY = 1;              // row the next pass starts at
  int32_t bufcounter = 1;         // position of the next byte in the block
};

}  // namespace zelmor

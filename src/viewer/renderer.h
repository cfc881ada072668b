// The renderer: turns the bytes of the stored file into the characters of
// the text area (screen rows 3..24, and row 25 for an overflow character),
// one page at a time, loading every block the page runs into. A page may
// start in one block and end in a later one; each block is a rendering pass
// that goes on at (resume_row_, resume_column_) on the same page, so where a
// block ends never changes what is shown.
//
// What each character of the text shows is the text layer's model of a
// shown cell: its encoding's characters and their roles (text/shown_char.h)
// and the overstrike rule (text/overstrike.h), which the search's cells
// (text/shown_cells.h) go through as well. The renderer places what the
// model says: a glyph in its one or two cells (a wide one that would
// straddle column 80 goes whole to the next row, the way an overflow
// character does), a mark in the cell of the glyph before it, a blank for a
// control, and the byte rules for line breaks, tabs and rows of 80, counted
// in cells. A UTF-8 character cut by a block's end is completed from the
// next block's first bytes, which the next pass or page then skips; a
// struck-over form is drawn in the cells struck over, and widens them when
// its letter is wide.
//
// Characters are stored straight into the cells; attributes come from the
// last clearing of the text window. With no screen (the silent run, and
// every move that looks for a page's start) nothing is stored and the page
// is counted, not drawn (see count_steps): runs of bytes of one cell each
// are stepped over sixteen bytes at a time, and line ends, tabs and whole
// UTF-8 letters are taken on a short path; every other byte goes through
// the model. Every position advances exactly as when drawing, so the page
// boundaries found are the ones the user will see.
//
// Invariants: positions in a block count from 1 and never pass the block's
// length; the column stays within 1..83 and the row within 1..23 while a
// character is rendered, so every cell written lies in screen rows 3..25.
// The glyph the overstrike rule holds as shown last ends at the cell the
// next character would take (cell_index()).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/console/screen.h"
#include "text/block_loader.h"
#include "text/overstrike.h"
#include "text/shown_char.h"
#include "text/text_encoding.h"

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
  explicit Renderer(BlockLoader& blocks) : blocks_(blocks) { set_encoding(TextEncoding::kCp437); }

  void set_encoding(TextEncoding encoding);
  TextEncoding encoding() const { return encoding_; }

  // Renders the page beginning at `start` into `screen`, or nowhere when it
  // is null. `later_page`: the page is not the file's first. Returns 0 or
  // the I/O result of a failed read.
  [[nodiscard]] int16_t render_page(const PageStart& start, bool later_page, ScreenType* screen);

  // After a page: where the page after it begins.
  PageStart next_page_start() const;
  // After a page: the file's last block is in hand and all of it rendered.
  bool at_end_of_file() const;
  // After a page drawn on screen: the byte offset in the file (from 0) of
  // the character shown in a cell (index row after row over the whole
  // screen), or -1 for a cell the page left empty.
  int64_t cell_offset(int index) const { return cell_offsets_[static_cast<size_t>(index)]; }

 private:
  // Returns true when the block ran out in the middle of the page and more
  // of the file follows.
  bool rendering_pass(int32_t first_position);
  void render_next();
  // Counting: steps on from position_, without the model, over what needs
  // none (see renderer_counting.cpp), until the row loop would end or a
  // byte waits for the model. Returns true in the second case.
  bool count_steps();
  template <TextEncoding encoding>
  bool count_steps_in();
  // The bytes ahead render as they would after any other byte: no byte 8
  // is held to strike over the next one. Any state that changes how the
  // next byte renders belongs here, or counting would step over a byte it
  // must not.
  bool next_byte_stands_alone() const { return overstrike_.held() == 0; }
  ShownChar next_char();
  ShownChar char_across_block_end(std::span<const uint8_t> rest);
  void consume(uint8_t length);
  void render_char(const ShownChar& c, uint8_t byte);
  void render_glyph(const ShownChar& c, uint8_t byte);
  // `first_struck`: the cell index of the first glyph struck over.
  void render_strike(const OverstrikeRule::Strike& strike, int first_struck, uint8_t byte);
  void render_blank();
  void put_glyph(int index, char32_t code, uint8_t width, Overstrike style, uint8_t byte);
  // The cells a glyph from U+0080 up takes and what it shows, remembered: a
  // text uses few distinct characters, and each would otherwise cost two
  // table searches.
  struct Glyph {
    char32_t code = 0;
    CharRole role = CharRole::kGlyph;  // the model's
    uint8_t width = 0;                 // the model's
    uint8_t cp437 = 0;                 // nearest code page 437 byte, or '?'
  };
  const Glyph& glyph(char32_t code);
  static Glyph glyph_of(char32_t code);
  screen_cell_record& cell_at(int index) {
    return (*screen_)[index / kScreenColumns][index % kScreenColumns];
  }
  int cell_index() const { return (row_ + 1) * kScreenColumns + (column_ - 1); }
  // Where the glyph shown last begins (see the invariants).
  int last_glyph_index() const { return cell_index() - overstrike_.last().width; }
  void note_offset(int index) { cell_offsets_[static_cast<size_t>(index)] = char_offset_; }
  bool block_used_up() const { return position_ > block_length(); }
  int32_t block_length() const { return static_cast<int32_t>(blocks_.bytes().size()); }

  BlockLoader& blocks_;
  ScreenType* screen_ = nullptr;
  TextEncoding encoding_ = TextEncoding::kCp437;
  const SingleByteChars* single_bytes_ = nullptr;  // the encoding's, or code page 437's for UTF-8
  bool later_page_ = false;
  bool continuing_page_ = false;        // this pass goes on with a page begun in an earlier block
  bool after_carriage_return_ = false;  // the byte rendered last was a carriage return (13)
  uint8_t column_ = 1;                  // of the text area; 81..83 occur after the row is full
  uint8_t row_ = 1;                     // of the text area
  uint8_t resume_column_ = 1;           // where rendering goes on: the next row, pass or page
  uint8_t resume_row_ = 1;              // the row the next pass starts at
  int32_t position_ = 1;                // of the next byte in the block, from 1
  uint8_t carried_ = 0;  // bytes of the next block taken by a character cut at this one's end
  int16_t read_error_ = 0;
  OverstrikeRule overstrike_;
  std::array<Glyph, 256> glyphs_{};  // by the code point's low bytes
  // For counting, by byte value in the encoding: a byte that, shown alone,
  // takes one cell and nothing else, and the glyph it leaves to strike over
  // (0 after a blank); kNotOneCell for every other byte.
  static constexpr char32_t kNotOneCell = 0xFFFFFFFF;
  std::array<char32_t, 256> one_cell_glyph_{};
  int64_t char_offset_ = 0;  // where the character being rendered begins
  std::array<int64_t, kScreenRows * kScreenColumns> cell_offsets_{};
};

// Defined here, as counting (renderer_counting.cpp) takes it at every
// letter too.
inline const Renderer::Glyph& Renderer::glyph(char32_t code) {
  Glyph& g = glyphs_[(code ^ code >> 8) & 0xFF];
  if (g.code != code) g = glyph_of(code);
  return g;
}

}  // namespace zelmor

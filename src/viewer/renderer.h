// The renderer: turns the bytes of the stored file into the characters of
// the text area (screen rows 3..24, and row 25 for an overflow character),
// one page at a time, loading every block the page runs into. A page may
// start in one block and end in a later one; each block is a rendering pass
// that goes on at (LastY, FinalX) on the same page, so where a block ends
// never changes what is shown.
//
// A text is read as code page 437 or Latin-1, one byte a cell, or as UTF-8,
// one character a cell (wide characters two; a combining mark none: it is
// drawn in the cell of the character before it; joiners and other
// zero-width characters none, so a joined emoji shows as its parts). The byte rules for line
// breaks, tabs and control bytes hold in both, counted in cells; in UTF-8 each byte of an invalid
// sequence shows as a replacement character, and a character cut by a block's end is completed from
// the next block's first bytes, which the next pass or page then skips. A struck-over pair (a
// printable character, byte 8, the same character or, after '_', any character of the same width)
// takes the cell of the first and shows the second in bold or underlined; any other byte 8 is a
// blank.
//
// Characters are stored straight into the cells; attributes come from the
// last clearing of the text window. With no screen (the silent run, and
// every move that looks for a page's start) nothing is stored and runs of
// plain ASCII are stepped over in bulk, but every position advances exactly
// as when drawing, so the page boundaries found are the ones the user will
// see.
//
// Invariants: positions in a block count from 1 and never pass the block's
// length; the column X stays within 1..83 and the row Y within 1..23 while a
// character is rendered, so every cell written lies in screen rows 3..25.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/console/screen.h"
#include "text/block_loader.h"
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
  explicit Renderer(BlockLoader& blocks) : blocks_(blocks) {}

  void set_encoding(TextEncoding encoding) {
    encoding_ = encoding;
    unicode_ = encoding != TextEncoding::kCp437;
  }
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
  // One character of the text: in code page 437 a byte; in UTF-8 a code
  // point (bytes below 128 as they are) and the bytes it takes.
  struct TextChar {
    char32_t code;
    uint8_t length;
  };

  // Returns true when the block ran out in the middle of the page and more
  // of the file follows.
  bool rendering_pass(int32_t first_bufcounter);
  void render_next();
  void skip_plain_run();
  // A plain ASCII byte rendered now would take one cell and move the column
  // on by one whatever came before it: no byte 8 waits to strike over it.
  // Any state that changes how a plain byte renders belongs here, or the
  // counting layout would step over a byte it must not.
  bool plain_byte_stands_alone() const { return !pending_backspace_; }
  TextChar next_char();
  TextChar utf8_char();
  static std::optional<TextChar> short_utf8_char(std::span<const uint8_t> rest);
  TextChar char_across_block_end(std::span<const uint8_t> rest);
  void consume(uint8_t length);
  void render_byte(uint8_t b);
  void render_unicode(char32_t code);
  bool strikes_over(const TextChar& c);
  void strike_over(const TextChar& c);
  void put_cell(uint8_t c);
  void put_char(int index, char32_t code, uint8_t width, uint8_t overstrike);
  uint8_t width_of(char32_t code);
  // What a code point from U+00A0 up shows as, remembered: a text uses few
  // distinct characters, and each would otherwise cost two table searches.
  struct Glyph {
    char32_t code = 0;
    uint8_t cp437 = 0;  // nearest code page 437 byte, or '?'
    uint8_t width = 0;
  };
  const Glyph& glyph(char32_t code);
  int cell_index() const { return (Y + 1) * kScreenColumns + (X - 1); }
  void note_offset(int index) { cell_offsets_[static_cast<size_t>(index)] = char_offset_; }
  bool block_used_up() const { return bufcounter > block_length(); }
  int32_t block_length() const { return static_cast<int32_t>(blocks_.bytes().size()); }

  BlockLoader& blocks_;
  ScreenType* screen_ = nullptr;
  TextEncoding encoding_ = TextEncoding::kCp437;
  bool unicode_ = false;  // cells hold code points: UTF-8 or Latin-1
  bool later_page_ = false;
  bool continuing_page_ = false;  // this pass goes on with a page begun in an earlier block
  bool just_had_13 = false;       // the byte rendered last was a carriage return
  int32_t run_last_ = 0;          // position of the last byte of the plain run found last
  uint8_t X = 1;                  // column; 81..83 occur after the row is full
  uint8_t Y = 1;                  // row of the text area
  uint8_t FinalX = 1;             // column the next row of rendering starts at
  uint8_t LastY = 1;              // row the next pass starts at
  int32_t bufcounter = 1;         // position of the next byte in the block
  uint8_t carried_ = 0;  // bytes of the next block taken by a character cut at this one's end
  int16_t read_error_ = 0;
  // Overstrike: the character in the cell written last, if the text went on
  // straight after it (0: none), where that cell is, and a byte 8 after it
  // that waits for the next character to tell whether it strikes over.
  char32_t struck_ = 0;
  uint8_t struck_width_ = 1;
  int struck_index_ = 0;
  bool pending_backspace_ = false;
  std::array<Glyph, 256> glyphs_{};  // by the code point's low byte
  int64_t char_offset_ = 0;          // where the character being rendered begins
  std::array<int64_t, kScreenRows * kScreenColumns> cell_offsets_{};
};

}  // namespace zelmor

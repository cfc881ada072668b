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
// every move that looks for a page's start) nothing is stored and the page
// is counted, not drawn (see count_steps): runs of bytes of one cell each
// are stepped over sixteen bytes at a time, and line ends, tabs and whole
// UTF-8 letters are taken on a short path; every other byte goes through
// the byte rules. Every position advances exactly as when drawing, so the
// page boundaries found are the ones the user will see.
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
  // Counting: steps on from bufcounter, without the byte rules, over what
  // needs none (see renderer_counting.cpp), until the row loop would end or
  // a byte waits for the rules. Returns true in the second case.
  bool count_steps();
  template <TextEncoding encoding>
  bool count_steps_in();
  // The bytes ahead render as they would after any other byte: no byte 8
  // waits to strike over the next one. Any state that changes how the next
  // byte renders belongs here, or counting would step over a byte it must
  // not.
  bool next_byte_stands_alone() const { return !pending_backspace_; }
  TextChar next_char();
  TextChar utf8_char();
  // A valid character of two to four bytes whole in `rest`; none for
  // anything else (plain ASCII, an invalid or cut sequence).
  static std::optional<TextChar> whole_utf8_char(std::span<const uint8_t> rest);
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
  static Glyph glyph_of(char32_t code);
  int cell_index() const { return (Y + 1) * kScreenColumns + (X - 1); }
  void note_offset(int index) { cell_offsets_[static_cast<size_t>(index)] = char_offset_; }
  bool block_used_up() const { return bufcounter > block_length(); }
  int32_t block_length() const { return static_cast<int32_t>(blocks_.bytes().size()); }

  BlockLoader& blocks_;
  ScreenType* screen_ = nullptr;
  TextEncoding encoding_ = TextEncoding::kCp437;
  bool unicode_ = false;  // cells hold code points: UTF-8 or Latin-1
  bool later_page_ = false;
  bool continuing_page_ = false;        // this pass goes on with a page begun in an earlier block
  bool after_carriage_return_ = false;  // the byte rendered last was a carriage return (13)
  uint8_t X = 1;                        // column; 81..83 occur after the row is full
  uint8_t Y = 1;                        // row of the text area
  uint8_t FinalX = 1;                   // column the next row of rendering starts at
  uint8_t LastY = 1;                    // row the next pass starts at
  int32_t bufcounter = 1;               // position of the next byte in the block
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
  // For counting, by byte value in the encoding: a byte that, rendered
  // alone, takes one cell and nothing else, and the character it leaves to
  // strike over (0 after a blank); kNotOneCell for every other byte.
  static constexpr char32_t kNotOneCell = 0xFFFFFFFF;
  std::array<char32_t, 256> one_cell_struck_{};
  int64_t char_offset_ = 0;  // where the character being rendered begins
  std::array<int64_t, kScreenRows * kScreenColumns> cell_offsets_{};
};

// Defined here, as counting (renderer_counting.cpp) takes them at every
// letter too.

inline std::optional<Renderer::TextChar> Renderer::whole_utf8_char(std::span<const uint8_t> rest) {
  const auto continues = [&](size_t i) { return i < rest.size() && (rest[i] & 0xC0) == 0x80; };
  const auto bits = [&](size_t i) { return static_cast<char32_t>(rest[i] & 0x3F); };
  const uint8_t lead = rest[0];
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (continues(1)) return TextChar{static_cast<char32_t>(lead & 0x1F) << 6 | bits(1), 2};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (continues(1) && continues(2)) {
      const char32_t code = static_cast<char32_t>(lead & 0x0F) << 12 | bits(1) << 6 | bits(2);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) return TextChar{code, 3};
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (continues(1) && continues(2) && continues(3)) {
      const char32_t code =
          static_cast<char32_t>(lead & 0x07) << 18 | bits(1) << 12 | bits(2) << 6 | bits(3);
      if (code >= 0x10000 && code <= 0x10FFFF) return TextChar{code, 4};
    }
  }
  return std::nullopt;
}

inline const Renderer::Glyph& Renderer::glyph(char32_t code) {
  Glyph& g = glyphs_[(code ^ code >> 8) & 0xFF];
  if (g.code != code) g = glyph_of(code);
  return g;
}

}  // namespace zelmor

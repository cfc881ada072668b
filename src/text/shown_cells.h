// The cells a stretch of a stored text shows, one after another, each with
// the bytes it is made of: the model of a shown cell (shown_char.h, the
// characters; overstrike.h, the struck-over forms) read out whole. The
// search compares these cells, --grep prints them, and the reader's layout
// draws the same ones (it goes through the same two halves a character at
// a time, placing each cell on its page as it comes).
//
// A cell is a glyph (a character with the marks drawn on it, at most
// kMostMarks, and every character of no width that follows it; a struck
// pair or trio being one glyph), or one of the characters the byte rules
// give a meaning of their own: a control shown as a blank (a byte 8 that
// strikes nothing over among them), a line break, a tab, 28-31. A mark or a
// character of no width with no glyph before it is a cell of its own that
// shows nothing.
//
// Reading may start anywhere; a start inside a cell reads the rest of it
// as the text from there shows it. Bytes 8 still held at the stretch's end
// are in no cell: they show nothing, as at the end of a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/console/screen.h"
#include "text/overstrike.h"
#include "text/shown_char.h"
#include "text/text_encoding.h"

namespace zelmor {

// Marks a cell keeps: as many as a screen cell holds.
constexpr size_t kMostMarks = std::tuple_size_v<decltype(screen_cell_record::marks)>;

struct ShownCell {
  size_t begin = 0;  // the cell's bytes in the stretch: [begin, end)
  size_t end = 0;
  char32_t code = 0;  // the glyph's character; for any other cell, the character read
  CharRole role = CharRole::kGlyph;
  uint8_t width = 1;  // cells a glyph takes; 0 for the others
  Overstrike style = kPlain;
  std::array<char32_t, kMostMarks> marks{};  // 0: none
};

class CellReader {
 public:
  CellReader(std::span<const uint8_t> text, TextEncoding encoding, size_t from = 0);

  // The next cell; none at the stretch's end.
  std::optional<ShownCell> next();

 private:
  // Reads one character into the cells still open.
  void read_one();
  void push(const ShownCell& cell);
  ShownCell& last_open() { return open_[open_count_ - 1]; }
  void strike(const OverstrikeRule::Strike& strike, const ShownChar& c);
  void take_into_last(const ShownChar& c);
  // Whether the first open cell can no longer change.
  bool first_is_final() const;

  std::span<const uint8_t> text_;
  TextEncoding encoding_;
  size_t at_;                           // the next byte to read
  bool after_carriage_return_ = false;  // the character read last was a 13
  OverstrikeRule rule_;
  // The cells read but not yet handed out: a strike may still change the
  // last two glyphs (the last open cells, as the rule remembers them), and
  // one more cell may follow them.
  std::array<ShownCell, 4> open_{};
  size_t open_count_ = 0;
};

// Whether each character of the stretch is a cell of its own and alone in
// it: no byte 8, no mark, no character of no width. Such a stretch shows its
// characters one by one, so a search may compare its bytes as they are.
// Looks at a few bytes a step (most texts have none of these).
bool shows_its_characters_alone(std::span<const uint8_t> text, TextEncoding encoding);

// The text of a stretch as it is shown, as Unicode characters in UTF-8: each
// glyph's character, its marks and the characters of no width after it;
// each other cell's own character (a control as the control, for the
// caller to make visible), a mark with no glyph left out.
std::string shown_characters(std::span<const uint8_t> text, TextEncoding encoding);

}  // namespace zelmor

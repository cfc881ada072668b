// Byte rules and rows of a page; see renderer.h.
#include "viewer/renderer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/console/cell_width.h"
#include "platform/console/cp437.h"
#include "platform/console/unicode.h"
#include "text/latin1.h"
#include "text/text_bytes.h"
#include "viewer/byte_rules.h"

namespace zelmor {

using namespace byte_rules;

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxUtf8Length = 4;

}  // namespace

// A byte that takes one cell and nothing else: a glyph, or a blank (the
// control bytes that show as one; byte 8 and 255 mean more). In Latin-1 a
// byte from 0x80 up is a code point: a C1 control is a blank, and any
// other is one cell when its width is one.
void Renderer::set_encoding(TextEncoding encoding) {
  encoding_ = encoding;
  unicode_ = encoding != TextEncoding::kCp437;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    char32_t& struck = one_cell_struck_[static_cast<size_t>(b)];
    struck = kNotOneCell;
    if (takes_blank(byte) && byte != kBackspace && byte != kLineBreak255) {
      struck = 0;
    } else if (byte < 0x80 ? byte >= 0x20 : encoding == TextEncoding::kCp437 && byte != 0xFF) {
      struck = byte;
    } else if (encoding == TextEncoding::kLatin1 && byte >= 0x80) {
      const char32_t code = latin1::to_unicode(byte);
      if (code < kFirstAfterC1) {
        struck = 0;
      } else if (cell_width(code) == 1) {
        struck = code;
      }
    }
  }
}

// Cell (X, Y) is screen row Y + 2, column X. Cells follow each other row
// after row, so column 81 is the first cell of the next row.
void Renderer::put_cell(uint8_t c) {
  if (screen_ == nullptr) return;
  const int index = cell_index();
  set_cp437((*screen_)[index / kScreenColumns][index % kScreenColumns], c);
  note_offset(index);
}

// A character of a UTF-8 text; below 128 it is the code page 437 byte.
void Renderer::put_char(int index, char32_t code, uint8_t width, uint8_t overstrike) {
  if (screen_ == nullptr) return;
  screen_cell_record& cell = (*screen_)[index / kScreenColumns][index % kScreenColumns];
  note_offset(index);
  if (!unicode_ || code < 0x80) {
    set_cp437(cell, static_cast<uint8_t>(code));
  } else {
    cell = screen_cell_record{glyph(code).cp437, cell.attribute, code, width};
  }
  cell.overstrike = overstrike;
  if (width == 2) {
    screen_cell_record& right =
        (*screen_)[(index + 1) / kScreenColumns][(index + 1) % kScreenColumns];
    right = screen_cell_record{' ', right.attribute, 0, 0};
    note_offset(index + 1);
  }
}

// A 10 or 13 right after a 13 is swallowed; 255 there shows as a blank.
void Renderer::render_byte(uint8_t b) {
  if ((b == kLF || b == kCR || b == kLineBreak255) && !after_carriage_return_) {
    ++Y;
    X = 1;
  } else if (takes_no_room(b)) {
    // A swallowed 10 or 13, or 28..31.
  } else if (takes_blank(b)) {
    put_cell(' ');
    ++X;
  } else if (b == '\t') {
    X = column_after_tab(X);
    if (X > kFullRow) {
      ++Y;
      X = static_cast<uint8_t>(X - kFullRow);
    }
  } else {
    struck_ = b;
    struck_width_ = 1;
    struck_index_ = cell_index();
    put_cell(b);
    ++X;
    return;
  }
  struck_ = 0;
}

// A code point from 128 up. Controls show as blanks, as the control bytes
// do; a wide character that would straddle column 80 goes whole to the next
// row, the way an overflow character does.
void Renderer::render_unicode(char32_t code) {
  if (code < kFirstAfterC1) {
    render_byte(0);
    return;
  }
  const Glyph& g = glyph(code);
  if (g.width == 0) {
    // A mark goes on the character just drawn; with none (or a joiner or
    // other zero-width character) it takes no cell at all.
    if (screen_ != nullptr && struck_ != 0 && unicode::is_mark(code)) {
      add_mark((*screen_)[struck_index_ / kScreenColumns][struck_index_ % kScreenColumns], code);
    }
    return;
  }
  if (g.width == 2 && X == kFullRow) ++X;
  struck_ = code;
  struck_width_ = g.width;
  struck_index_ = cell_index();
  if (screen_ != nullptr && g.width == 1) {
    screen_cell_record& cell =
        (*screen_)[struck_index_ / kScreenColumns][struck_index_ % kScreenColumns];
    cell = screen_cell_record{g.cp437, cell.attribute, code};
    note_offset(struck_index_);
  } else {
    put_char(struck_index_, code, g.width, kPlain);
  }
  X = static_cast<uint8_t>(X + g.width);
}

uint8_t Renderer::width_of(char32_t code) {
  if (code < 0x80 || !unicode_) return code >= 0x20 && code != kLineBreak255 ? 1 : 0;
  return code < kFirstAfterC1 ? 0 : glyph(code).width;
}

Renderer::Glyph Renderer::glyph_of(char32_t code) {
  return Glyph{code, cp437::from_unicode_or_question(code), cell_width(code)};
}

bool Renderer::strikes_over(const TextChar& c) {
  const uint8_t width = width_of(c.code);
  return width != 0 && width == struck_width_ && (c.code == struck_ || struck_ == '_');
}

// The pair shows as the second character, in the first one's cell: bold when
// both are the same, underlined when the first is '_'.
void Renderer::strike_over(const TextChar& c) {
  const uint8_t style = c.code == struck_ ? kBold : kUnderline;
  put_char(struck_index_, c.code, struck_width_, style);
  struck_ = c.code;
}

Renderer::TextChar Renderer::next_char() {
  const uint8_t b = blocks_.bytes()[static_cast<size_t>(bufcounter - 1)];
  if (b < 0x80 || encoding_ == TextEncoding::kCp437) return TextChar{b, 1};
  if (encoding_ == TextEncoding::kLatin1) return TextChar{latin1::to_unicode(b), 1};
  return utf8_char();
}

// Characters whole inside the block are decoded inline; the rest, and
// every invalid or cut sequence, by the general decoder.
Renderer::TextChar Renderer::utf8_char() {
  const std::span<const uint8_t> rest =
      blocks_.bytes().subspan(static_cast<size_t>(bufcounter - 1));
  if (const std::optional<TextChar> c = whole_utf8_char(rest)) return *c;
  const std::string_view view(reinterpret_cast<const char*>(rest.data()), rest.size());
  const cp437::Utf8Char c = cp437::decode_utf8(view.substr(0, kMaxUtf8Length));
  if (c.status == cp437::Utf8Char::Status::kOk) {
    return TextChar{c.ch, static_cast<uint8_t>(c.length)};
  }
  if (c.status == cp437::Utf8Char::Status::kIncomplete && !blocks_.is_last_block()) {
    return char_across_block_end(rest);
  }
  return TextChar{kReplacement, 1};
}

// `rest` is a valid beginning of a character that the block's end cuts.
Renderer::TextChar Renderer::char_across_block_end(std::span<const uint8_t> rest) {
  std::array<uint8_t, kMaxUtf8Length> joined{};
  std::copy(rest.begin(), rest.end(), joined.begin());
  uint32_t got = 0;
  const auto wanted = static_cast<uint32_t>(kMaxUtf8Length - rest.size());
  if (const int16_t code = blocks_.read_after_block(joined.data() + rest.size(), wanted, got);
      code != 0) {
    read_error_ = code;
    bufcounter = block_length();  // the pass ends with this character
    return TextChar{kReplacement, 1};
  }
  const std::string_view view(reinterpret_cast<const char*>(joined.data()), rest.size() + got);
  const cp437::Utf8Char c = cp437::decode_utf8(view);
  if (c.status != cp437::Utf8Char::Status::kOk) return TextChar{kReplacement, 1};
  return TextChar{c.ch, static_cast<uint8_t>(c.length)};
}

// Bytes a character takes beyond the block's end are noted, not counted
// here: the next pass, or the next page, starts after them.
void Renderer::consume(uint8_t length) {
  bufcounter += length;
  if (bufcounter > block_length() + 1) {
    carried_ = static_cast<uint8_t>(bufcounter - (block_length() + 1));
    bufcounter = block_length() + 1;
  }
}

// One character, or the byte 8 that a struck-over pair may begin. Such a
// byte waits for the character after it; when that one does not strike
// over, the byte is rendered as the blank it always was and the character
// is left for the next step.
void Renderer::render_next() {
  char_offset_ = text_offset(blocks_.block(), bufcounter);
  const TextChar c = next_char();
  if (pending_backspace_) {
    pending_backspace_ = false;
    if (strikes_over(c)) {
      consume(c.length);
      strike_over(c);
      after_carriage_return_ = false;
    } else {
      --char_offset_;  // the byte 8 just before this character
      render_byte(kBackspace);
    }
    return;
  }
  consume(c.length);
  if (c.code == kBackspace && struck_ != 0) {
    pending_backspace_ = true;
  } else if (c.code < 0x80 || !unicode_) {
    render_byte(static_cast<uint8_t>(c.code));
  } else {
    render_unicode(c.code);
  }
  after_carriage_return_ = (c.code == kCR);
}

// A page other than the first swallows a leading 10 or 13: the end of the
// line that closed the page before. A pass that continues a page in the next
// block keeps after_carriage_return_ from the byte before the boundary
// instead. When the block runs out mid-page, the next pass resumes at
// exactly this row and column, a full row (X = 81) included. Counting, the
// byte rules only see the bytes count_steps leaves to them.
bool Renderer::rendering_pass(int32_t first_bufcounter) {
  if (!continuing_page_) after_carriage_return_ = later_page_;
  bufcounter = first_bufcounter;
  carried_ = 0;
  Y = LastY;
  while (Y <= kTextRows) {
    X = FinalX;
    while (X <= kFullRow + 1 && Y <= kTextRows && !block_used_up()) {
      if (screen_ == nullptr && next_byte_stands_alone() && !count_steps()) break;
      render_next();
      FinalX = next_row_column(X);
    }
    if (read_error_ != 0) return false;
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
  read_error_ = 0;
  struck_ = 0;
  pending_backspace_ = false;
  if (screen != nullptr) cell_offsets_.fill(-1);
  LastY = 1;
  FinalX = start.column;
  uint16_t block = start.block;
  int32_t position = start.position;
  for (;;) {
    if (block != blocks_.block()) {
      if (const int16_t code = blocks_.load(block); code != 0) return code;
    }
    if (!rendering_pass(position)) return read_error_;
    ++block;
    position = 1 + carried_;
  }
}

PageStart Renderer::next_page_start() const {
  if (block_used_up()) {
    return PageStart{static_cast<uint16_t>(blocks_.block() + 1), 1 + carried_, FinalX};
  }
  return PageStart{blocks_.block(), bufcounter, FinalX};
}

bool Renderer::at_end_of_file() const {
  return blocks_.is_last_block() && block_used_up();
}

}  // namespace zelmor

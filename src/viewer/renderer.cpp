// The model's characters placed on a page, and the rows of a page; see
// renderer.h.
#include "viewer/renderer.h"

#include <algorithm>
#include <array>

#include "platform/console/cp437.h"
#include "viewer/byte_rules.h"

namespace zelmor {

using namespace byte_rules;

namespace {

constexpr size_t kMostUtf8Length = 4;

}  // namespace

// A byte that takes one cell and nothing else: a glyph one cell wide, or a
// blank (byte 8 and code page 437's 255 mean more). In UTF-8 only the
// bytes below 128 stand for a character alone.
void Renderer::set_encoding(TextEncoding encoding) {
  encoding_ = encoding;
  single_bytes_ =
      &single_byte_chars(encoding == TextEncoding::kUtf8 ? TextEncoding::kCp437 : encoding);
  for (int b = 0; b < 256; ++b) {
    const ShownChar& c = (*single_bytes_)[static_cast<size_t>(b)];
    char32_t& glyph = one_cell_glyph_[static_cast<size_t>(b)];
    glyph = kNotOneCell;
    if (encoding == TextEncoding::kUtf8 && b >= 0x80) continue;
    if (c.role == CharRole::kBlank) {
      glyph = 0;
    } else if (c.role == CharRole::kGlyph && c.width == 1) {
      glyph = c.code;
    }
  }
}

Renderer::Glyph Renderer::glyph_of(char32_t code) {
  const ShownChar c = unicode_char(code, 1);
  return Glyph{code, c.role, c.width, cp437::from_unicode_or_question(code)};
}

// A glyph's cells. A code page 437 text's cells hold its bytes; from U+0080
// up a character of another text holds its code point and the nearest code
// page 437 byte.
void Renderer::put_glyph(int index, char32_t code, uint8_t width, Overstrike style, uint8_t byte) {
  if (screen_ == nullptr) return;
  screen_cell_record& cell = cell_at(index);
  note_offset(index);
  if (encoding_ == TextEncoding::kCp437) {
    set_cp437(cell, byte);
  } else if (code < 0x80) {
    set_cp437(cell, static_cast<uint8_t>(code));
  } else {
    cell = screen_cell_record{glyph(code).cp437, cell.attribute, code, width};
  }
  cell.overstrike = style;
  if (width == 2) {
    screen_cell_record& right = cell_at(index + 1);
    right = screen_cell_record{' ', right.attribute, 0, 0};
    note_offset(index + 1);
  }
}

void Renderer::render_blank() {
  if (screen_ != nullptr) {
    set_cp437(cell_at(cell_index()), ' ');
    note_offset(cell_index());
  }
  ++column_;
  overstrike_.run_broken();
}

void Renderer::render_glyph(const ShownChar& c, uint8_t byte) {
  if (c.width == 2 && column_ == kFullRow) ++column_;
  put_glyph(cell_index(), c.code, c.width, kPlain, byte);
  column_ = static_cast<uint8_t>(column_ + c.width);
  overstrike_.glyph_shown(c.code, c.width);
}

// The letter takes the cells struck over, from the first; a wide letter
// that would begin at column 80 goes whole to the next row, and the column
// moves on past whatever cells the letter takes beyond those struck.
void Renderer::render_strike(const OverstrikeRule::Strike& strike, int first_struck, uint8_t byte) {
  int index = first_struck;
  if (strike.width == 2 && index % kScreenColumns == kFullRow - 1) {
    if (screen_ != nullptr) {
      set_cp437(cell_at(index), ' ');
      cell_offsets_[static_cast<size_t>(index)] = -1;
    }
    ++index;
  }
  put_glyph(index, strike.code, strike.width, strike.style, byte);
  if (const int past = index + strike.width - cell_index(); past > 0) {
    column_ = static_cast<uint8_t>(column_ + past);
  }
}

void Renderer::render_char(const ShownChar& c, uint8_t byte) {
  switch (c.role) {
    case CharRole::kGlyph:
      render_glyph(c, byte);
      break;
    case CharRole::kBackspace:
      if (!overstrike_.hold_backspace()) render_blank();
      break;
    case CharRole::kMark:
      if (screen_ != nullptr && overstrike_.last().code != 0) {
        add_mark(cell_at(last_glyph_index()), c.code);
      }
      break;
    case CharRole::kNoCell:
      break;
    case CharRole::kBlank:
      render_blank();
      break;
    case CharRole::kLineBreak:
      ++row_;
      column_ = 1;
      overstrike_.run_broken();
      break;
    case CharRole::kTab:
      column_ = column_after_tab(column_);
      if (column_ > kFullRow) {
        ++row_;
        column_ = static_cast<uint8_t>(column_ - kFullRow);
      }
      overstrike_.run_broken();
      break;
    case CharRole::kNoRoom:
      overstrike_.run_broken();
      break;
  }
}

// Characters whole inside the block are decoded inline, their role and
// width remembered by code point; the rest, and every invalid or cut
// sequence, by the model's general decoder.
ShownChar Renderer::next_char() {
  const std::span<const uint8_t> rest = blocks_.bytes().subspan(static_cast<size_t>(position_ - 1));
  if (encoding_ != TextEncoding::kUtf8 || rest[0] < 0x80) return (*single_bytes_)[rest[0]];
  if (const std::optional<Utf8Sequence> whole = whole_utf8_sequence(rest)) {
    const Glyph& g = glyph(whole->code);
    return ShownChar{g.code, whole->length, g.role, g.width};
  }
  const ShownChar c =
      read_char(rest.first(std::min(rest.size(), kMostUtf8Length)), TextEncoding::kUtf8);
  if (c.length != 0) return c;
  return blocks_.is_last_block() ? replacement_char() : char_across_block_end(rest);
}

// `rest` is a valid beginning of a character that the block's end cuts.
ShownChar Renderer::char_across_block_end(std::span<const uint8_t> rest) {
  std::array<uint8_t, kMostUtf8Length> joined{};
  std::copy(rest.begin(), rest.end(), joined.begin());
  uint32_t got = 0;
  const auto wanted = static_cast<uint32_t>(kMostUtf8Length - rest.size());
  if (const int16_t code = blocks_.read_after_block(joined.data() + rest.size(), wanted, got);
      code != 0) {
    read_error_ = code;
    position_ = block_length();  // the pass ends with this character
    return replacement_char();
  }
  return read_char_in(std::span<const uint8_t>(joined.data(), rest.size() + got),
                      TextEncoding::kUtf8);
}

// Bytes a character takes beyond the block's end are noted, not counted
// here: the next pass, or the next page, starts after them.
void Renderer::consume(uint8_t length) {
  position_ += length;
  if (position_ > block_length() + 1) {
    carried_ = static_cast<uint8_t>(position_ - (block_length() + 1));
    position_ = block_length() + 1;
  }
}

// One character through the overstrike rule: a byte 8 it holds waits for
// the character after it; when that one completes no form, the byte 8 is
// rendered as the blank it always was and the character is left for the
// next step.
void Renderer::render_next() {
  char_offset_ = text_offset(blocks_.block(), position_);
  const uint8_t byte = blocks_.bytes()[static_cast<size_t>(position_ - 1)];
  const ShownChar c = next_char();
  if (const uint8_t held = overstrike_.held(); held != 0) {
    // Where the glyphs a strike may take begin, before the rule forgets them.
    const int last_struck = last_glyph_index();
    const int both_struck = last_struck - 1;  // two underscores, one cell each
    OverstrikeRule::Strike strike;
    switch (overstrike_.after_held(c, strike)) {
      case OverstrikeRule::AfterHeld::kStrike:
        consume(c.length);
        render_strike(strike, strike.cells == 2 ? both_struck : last_struck, byte);
        after_carriage_return_ = false;
        return;
      case OverstrikeRule::AfterHeld::kHoldMore:
        consume(c.length);
        return;
      case OverstrikeRule::AfterHeld::kRelease:
        char_offset_ -= held;  // the first byte 8 held, before this character
        render_blank();
        return;
    }
  }
  consume(c.length);
  render_char(after_carriage_return_ ? after_carriage_return(c) : c, byte);
  after_carriage_return_ = ends_with_carriage_return(c);
}

// A page other than the first swallows a leading 10 or 13: the end of the
// line that closed the page before. A pass that continues a page in the next
// block keeps after_carriage_return_ from the byte before the boundary
// instead. When the block runs out mid-page, the next pass resumes at
// exactly this row and column, a full row (column 81) included. Counting,
// the model only sees the bytes count_steps leaves to it.
bool Renderer::rendering_pass(int32_t first_position) {
  if (!continuing_page_) after_carriage_return_ = later_page_;
  position_ = first_position;
  carried_ = 0;
  row_ = resume_row_;
  while (row_ <= kTextRows) {
    column_ = resume_column_;
    while (column_ <= kFullRow + 1 && row_ <= kTextRows && !block_used_up()) {
      if (screen_ == nullptr && next_byte_stands_alone() && !count_steps()) break;
      render_next();
      resume_column_ = next_row_column(column_);
    }
    if (read_error_ != 0) return false;
    if (block_used_up() && row_ <= kTextRows && column_ <= kFullRow + 1 &&
        !blocks_.is_last_block()) {
      resume_row_ = row_;
      resume_column_ = column_;
      continuing_page_ = true;
      return true;
    }
    ++row_;
  }
  return false;
}

int16_t Renderer::render_page(const PageStart& start, bool later_page, ScreenType* screen) {
  screen_ = screen;
  later_page_ = later_page;
  continuing_page_ = false;
  read_error_ = 0;
  overstrike_.reset();
  if (screen != nullptr) cell_offsets_.fill(-1);
  resume_row_ = 1;
  resume_column_ = start.column;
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
    return PageStart{static_cast<uint16_t>(blocks_.block() + 1), 1 + carried_, resume_column_};
  }
  return PageStart{blocks_.block(), position_, resume_column_};
}

bool Renderer::at_end_of_file() const {
  return blocks_.is_last_block() && block_used_up();
}

}  // namespace zelmor

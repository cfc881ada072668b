// Counting a page without drawing it; see renderer.h. The byte rules
// (render_next and what it calls) define a page; counting takes a short way
// only through bytes whose whole effect is plain, and leaves them the rest:
// - a run of bytes of one cell each (one_cell_run.h): the column moves on
//   by the run's length, at most to the overflow column 81, and its last
//   byte is what a byte 8 after it would strike over;
// - a byte that alone takes one cell: a blank, or in Latin-1 a letter from
//   0x80 up (one_cell_struck_);
// - 10 and 13: a line break, or nothing right after a 13;
// - a tab: the next tab stop, on the next row past column 80;
// - in UTF-8, a letter of two to four bytes whole in the block: one cell
//   or two (a wide letter at column 80 goes whole to the next row), none
//   for a mark, which has nothing to be drawn on here.
// Everything else (byte 8 and what follows it, 255, 28..31, letters cut by
// the block's end, invalid sequences) goes through the rules, as does every
// byte while a byte 8 waits. The state is kept in locals while counting and
// stored back before the rules see it; the fields that only drawing reads
// (the struck cell's place, the offsets of the cells) are left alone.
//
// The differential test (tests/viewer/counting_layout_test.cpp) and the
// layout fuzz target hold both ways to the same page starts.
#include <algorithm>
#include <optional>

#include "viewer/byte_rules.h"
#include "viewer/one_cell_run.h"
#include "viewer/renderer.h"

namespace zelmor {

using namespace byte_rules;

bool Renderer::count_steps() {
  switch (encoding_) {
    case TextEncoding::kCp437:
      return count_steps_in<TextEncoding::kCp437>();
    case TextEncoding::kUtf8:
      return count_steps_in<TextEncoding::kUtf8>();
    case TextEncoding::kLatin1:
      break;
  }
  return count_steps_in<TextEncoding::kLatin1>();
}

// The loop's invariant, as the row loop of rendering_pass has it: the next
// byte lies in the block, on a row of the page, at column 81 at most. Each
// step ends by testing what it changed.
template <TextEncoding encoding>
bool Renderer::count_steps_in() {
  const uint8_t* const begin = blocks_.bytes().data();
  const uint8_t* const end = begin + blocks_.bytes().size();
  const uint8_t* const first = begin + (bufcounter - 1);
  const uint8_t* at = first;  // the next byte
  unsigned x = X;
  unsigned y = Y;
  char32_t struck = struck_;
  uint8_t struck_width = struck_width_;
  bool after_cr = after_carriage_return_;
  bool rules_wanted = false;
  const auto row_goes_on = [&] { return at != end && x <= kFullRow + 1u; };
  const auto page_goes_on = [&] { return at != end && y <= kTextRows; };
  for (;;) {
    uint8_t b = *at;
    if (one_cell::in_set<encoding>(b)) {
      // Up to the overflow column 81, or the block's end.
      const size_t room = std::min<size_t>(kFullRow + 2u - x, static_cast<size_t>(end - at));
      const size_t run = one_cell::run_length<encoding>(at, room, end);
      at += run;
      x += static_cast<unsigned>(run);
      struck = at[-1];
      struck_width = 1;
      after_cr = false;
      if (run == room) {
        if (row_goes_on()) continue;
        break;
      }
      b = *at;  // the byte that ended the run, on the same row
    }
    if constexpr (encoding == TextEncoding::kUtf8) {
      if (b >= 0xC2) {
        if (const std::optional<TextChar> c =
                whole_utf8_char(std::span<const uint8_t>(at, static_cast<size_t>(end - at)))) {
          if (c->code < kFirstAfterC1) {
            ++x;  // a C1 control: a blank, as byte 0 is
            struck = 0;
          } else if (const Glyph& g = glyph(c->code); g.width != 0) {
            if (g.width == 2 && x == kFullRow) ++x;
            struck = c->code;
            struck_width = g.width;
            x += g.width;
          }
          after_cr = false;
          at += c->length;
          if (row_goes_on()) continue;
          break;
        }
      }
    }
    if (b == kLF || b == kCR) {
      if (!after_cr) {
        ++y;
        x = 1;
      }
      struck = 0;
      after_cr = b == kCR;
      ++at;
      if (!page_goes_on()) break;
      if (after_cr && *at == kLF) {
        // The 10 of a 13 10, swallowed.
        after_cr = false;
        ++at;
        if (at == end) break;
      }
      continue;
    }
    if (const char32_t code = one_cell_struck_[b]; code != kNotOneCell) {
      ++x;
      if (code != 0) struck_width = 1;
      struck = code;
      after_cr = false;
      ++at;
      if (row_goes_on()) continue;
      break;
    }
    if (b == kTab) {
      x = column_after_tab(static_cast<uint8_t>(x));
      if (x > kFullRow) {
        ++y;
        x -= kFullRow;
      }
      struck = 0;
      after_cr = false;
      ++at;
      if (page_goes_on()) continue;  // the column is 80 at most, or 9 on a new row
      break;
    }
    rules_wanted = true;
    break;
  }
  if (at != first) FinalX = next_row_column(static_cast<uint8_t>(x));
  bufcounter = static_cast<int32_t>(at - begin) + 1;
  X = static_cast<uint8_t>(x);
  Y = static_cast<uint8_t>(y);
  struck_ = struck;
  struck_width_ = struck_width;
  after_carriage_return_ = after_cr;
  return rules_wanted;
}

}  // namespace zelmor

// Counting a page without drawing it; see renderer.h. The model (render_next
// and what it calls) defines a page; counting takes a short way only
// through bytes whose whole effect is plain, and leaves it the rest:
// - a run of bytes of one cell each (one_cell_run.h): the column moves on
//   by the run's length, at most to the overflow column 81, and its last two
//   bytes are the glyphs a byte 8 after it may strike over;
// - a byte that alone takes one cell: a blank, or in Latin-1 a letter from
//   0x80 up (one_cell_glyph_);
// - 10 and 13: a line break, or nothing right after a 13;
// - a tab: the next tab stop, on the next row past column 80;
// - in UTF-8, a letter of two to four bytes whole in the block: one cell
//   or two (a wide letter at column 80 goes whole to the next row), none
//   for a mark or a character of no width, which have nothing to draw here.
// Everything else (byte 8 and what follows it, 255, 28..31, letters cut by
// the block's end, invalid sequences) goes through the model, as does every
// byte while a byte 8 is held. The state is kept in locals while counting
// and stored back before the model sees it; the offsets of the cells, which
// only drawing reads, are left alone.
//
// The differential test (tests/viewer/counting_layout_test.cpp) and the
// layout fuzz target hold both ways to the same page starts, and the cell
// table test (tests/viewer/shown_cells_test.cpp) the one-cell sets to the
// model.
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
  const uint8_t* const first = begin + (position_ - 1);
  const uint8_t* at = first;  // the next byte
  unsigned x = column_;
  unsigned y = row_;
  // The glyphs the overstrike rule holds. The one before the last matters
  // to the rule only while the last is an underscore (two of them make a
  // form), so it is kept up to date only then.
  OverstrikeRule::Glyph last = overstrike_.last();
  char32_t before = overstrike_.before_last();
  const auto glyph_shown = [&](char32_t code, uint8_t width) {
    before = last.code;
    last = OverstrikeRule::Glyph{code, width};
  };
  const auto run_broken = [&] { last = OverstrikeRule::Glyph{}; };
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
      // In UTF-8 and Latin-1 the bytes of a run are their own code points.
      const auto code_of = [&](uint8_t byte) -> char32_t {
        if constexpr (encoding == TextEncoding::kCp437) return one_cell_glyph_[byte];
        return byte;
      };
      const char32_t before_run = last.code;
      last = OverstrikeRule::Glyph{code_of(at[-1]), 1};
      if (last.code == '_') before = run >= 2 ? code_of(at[-2]) : before_run;
      after_cr = false;
      if (run == room) {
        if (row_goes_on()) continue;
        break;
      }
      b = *at;  // the byte that ended the run, on the same row
    }
    if constexpr (encoding == TextEncoding::kUtf8) {
      if (b >= 0xC2) {
        if (const std::optional<Utf8Sequence> c =
                whole_utf8_sequence(std::span<const uint8_t>(at, static_cast<size_t>(end - at)))) {
          if (c->code < kFirstAfterC1) {
            ++x;  // a C1 control: a blank, as byte 0 is
            run_broken();
          } else if (const Glyph& g = glyph(c->code); g.width != 0) {
            if (g.width == 2 && x == kFullRow) ++x;
            glyph_shown(c->code, g.width);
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
      run_broken();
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
    if (const char32_t code = one_cell_glyph_[b]; code != kNotOneCell) {
      ++x;
      if (code != 0) {
        glyph_shown(code, 1);
      } else {
        run_broken();
      }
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
      run_broken();
      after_cr = false;
      ++at;
      if (page_goes_on()) continue;  // the column is 80 at most, or 9 on a new row
      break;
    }
    rules_wanted = true;
    break;
  }
  if (at != first) resume_column_ = next_row_column(static_cast<uint8_t>(x));
  position_ = static_cast<int32_t>(at - begin) + 1;
  column_ = static_cast<uint8_t>(x);
  row_ = static_cast<uint8_t>(y);
  overstrike_.set_glyphs(last.code == '_' ? before : 0, last);
  after_carriage_return_ = after_cr;
  return rules_wanted;
}

}  // namespace zelmor

// The cells of a stretch of text; see shown_cells.h. Characters go through
// the overstrike rule one at a time, as the reader's layout sends them; the
// cells the rule may still strike over stay open until it lets them go.
#include "text/shown_cells.h"

#include <algorithm>
#include <cstring>

#include "platform/console/cp437.h"

namespace zelmor {

CellReader::CellReader(std::span<const uint8_t> text, TextEncoding encoding, size_t from)
    : text_(text), encoding_(encoding), at_(from) {}

std::optional<ShownCell> CellReader::next() {
  while (open_count_ == 0 || !first_is_final()) {
    if (at_ < text_.size()) {
      read_one();
      continue;
    }
    // The stretch's end: nothing is struck over any more, and bytes 8 still
    // held show nothing, as at the end of a page.
    rule_.reset();
    if (open_count_ == 0) return std::nullopt;
  }
  const ShownCell first = open_[0];
  std::copy(open_.begin() + 1, open_.begin() + static_cast<ptrdiff_t>(open_count_), open_.begin());
  --open_count_;
  return first;
}

bool CellReader::first_is_final() const {
  const size_t still_open = (rule_.last().code != 0) + (rule_.before_last() != 0);
  return open_count_ > still_open;
}

void CellReader::push(const ShownCell& cell) {
  open_[open_count_++] = cell;
}

void CellReader::strike(const OverstrikeRule::Strike& strike, const ShownChar& c) {
  // The second underscore struck over becomes part of the first's cell.
  if (strike.cells == 2) --open_count_;
  ShownCell& cell = last_open();
  cell.code = strike.code;
  cell.width = strike.width;
  cell.style = strike.style;
  cell.marks = {};
  cell.end = at_ + c.length;
}

void CellReader::take_into_last(const ShownChar& c) {
  ShownCell& cell = last_open();
  if (c.role == CharRole::kMark) {
    const auto free = std::find(cell.marks.begin(), cell.marks.end(), char32_t{0});
    if (free != cell.marks.end()) *free = c.code;
  }
  cell.end = at_ + c.length;
}

void CellReader::read_one() {
  const ShownChar read = read_char_in(text_.subspan(at_), encoding_);
  const ShownChar c = after_carriage_return_ ? after_carriage_return(read) : read;
  if (rule_.held() != 0) {
    const size_t held = rule_.held();
    OverstrikeRule::Strike struck;
    switch (rule_.after_held(c, struck)) {
      case OverstrikeRule::AfterHeld::kStrike:
        strike(struck, c);
        at_ += c.length;
        after_carriage_return_ = false;
        return;
      case OverstrikeRule::AfterHeld::kHoldMore:
        at_ += c.length;
        return;
      case OverstrikeRule::AfterHeld::kRelease:
        // The first byte 8 held is a blank; `c` is read again.
        push(ShownCell{at_ - held, at_ - held + 1, kBackspace, CharRole::kBlank, 0});
        after_carriage_return_ = false;
        return;
    }
  }
  ShownCell cell{at_, at_ + c.length, c.code, c.role, c.width};
  switch (c.role) {
    case CharRole::kGlyph:
      push(cell);
      rule_.glyph_shown(c.code, c.width);
      break;
    case CharRole::kBackspace:
      if (!rule_.hold_backspace()) {
        cell.role = CharRole::kBlank;
        push(cell);
        rule_.run_broken();
      }
      break;
    case CharRole::kMark:
    case CharRole::kNoCell:
      if (rule_.last().code != 0) {
        take_into_last(c);
      } else {
        push(cell);
      }
      break;
    case CharRole::kBlank:
    case CharRole::kLineBreak:
    case CharRole::kTab:
    case CharRole::kNoRoom:
      push(cell);
      rule_.run_broken();
      break;
  }
  at_ += c.length;
  after_carriage_return_ = ends_with_carriage_return(read);
}

namespace {

// A byte that may begin something a search may not compare byte-wise:
// byte 8, or the lead of a character from U+0300 up (a wider net than
// may_begin_no_width, and two vector operations a byte cheaper).
constexpr bool may_stand_out(uint8_t b) {
  return (b == kBackspace) | (b >= 0xCC);
}

bool utf8_stands_out_at(std::span<const uint8_t> text, size_t at) {
  if (text[at] == kBackspace) return true;
  if (!may_begin_no_width(text[at])) return false;
  const ShownChar c = read_char_in(text.subspan(at), TextEncoding::kUtf8);
  return c.role == CharRole::kMark || c.role == CharRole::kNoCell;
}

}  // namespace

bool shows_its_characters_alone(std::span<const uint8_t> text, TextEncoding encoding) {
  if (text.empty()) return true;  // memchr must not be given an empty span's null pointer
  if (encoding != TextEncoding::kUtf8) {
    return std::memchr(text.data(), kBackspace, text.size()) == nullptr;
  }
  // One pass without a branch, which the compiler does in vector
  // registers; only a stretch that may hold one is looked at character by
  // character.
  bool may = false;
  for (const uint8_t b : text) may |= may_stand_out(b);
  if (!may) return true;
  for (size_t at = 0; at < text.size(); ++at) {
    if (utf8_stands_out_at(text, at)) return false;
  }
  return true;
}

std::string shown_characters(std::span<const uint8_t> text, TextEncoding encoding) {
  std::string shown;
  shown.reserve(text.size());
  CellReader cells(text, encoding);
  while (const std::optional<ShownCell> cell = cells.next()) {
    if (cell->role == CharRole::kMark) continue;  // nothing to draw it on
    cp437::append_utf8(shown, cell->code);
    if (cell->role != CharRole::kGlyph) continue;
    for (const char32_t mark : cell->marks) {
      if (mark != 0) cp437::append_utf8(shown, mark);
    }
    // The characters of no width inside the glyph's bytes, in their order.
    for (size_t at = cell->begin; at < cell->end;) {
      const ShownChar c = read_char_in(text.subspan(at, cell->end - at), encoding);
      if (c.role == CharRole::kNoCell) cp437::append_utf8(shown, c.code);
      at += c.length;
    }
  }
  return shown;
}

}  // namespace zelmor

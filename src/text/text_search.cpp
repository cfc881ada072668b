// Case-folding search; see text_search.h. The scan is Horspool's: the byte
// under one end of the window tells how far the window may jump, counted
// over every byte that may stand at each pattern position, so no match is
// jumped over; a window whose end byte may stand there is tested exactly.
#include "text/text_search.h"

#include <algorithm>
#include <cstring>
#include <deque>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console/cp437.h"
#include "platform/console/unicode.h"
#include "text/latin1.h"
#include "text/shown_cells.h"

namespace zelmor {

namespace {

constexpr char32_t kMaxTwoByte = 0x7FF;
constexpr size_t kReachPerByte = 8;
constexpr size_t kReachSlack = 16;
constexpr size_t kMostReach = 4096;

// Code page 437 capitals and their small letters.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> kCp437Pairs{{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
}};

std::optional<char32_t> two_byte_code(const uint8_t* p) {
  if (p[0] < 0xC2 || p[0] > 0xDF || (p[1] & 0xC0) != 0x80) return std::nullopt;
  return static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
}

}  // namespace

uint8_t fold_cp437(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte + ('a' - 'A'));
  for (const auto& [capital, small] : kCp437Pairs) {
    if (byte == capital) return small;
  }
  return byte;
}

// A fold that would change the character's byte length is not made: the
// byte-wise scan relies on it.
char32_t fold_unicode(char32_t code) {
  const char32_t folded = unicode::fold(code);
  const auto utf8_length = [](char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  };
  return utf8_length(folded) == utf8_length(code) ? folded : code;
}

namespace {

// The byte of a single-byte encoding that shows `code`, if any.
std::optional<uint8_t> byte_of(char32_t code, TextEncoding encoding) {
  if (encoding == TextEncoding::kCp437) return cp437::from_unicode(code);
  if (code >= 0xA0 && code <= 0xFF) return static_cast<uint8_t>(code);
  for (size_t i = 0; i < latin1::kWindows1252High.size(); ++i) {
    if (latin1::kWindows1252High[i] == code) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// A byte of a single-byte text, case folded within its encoding.
uint8_t fold_byte(uint8_t byte, TextEncoding encoding) {
  if (encoding == TextEncoding::kCp437) return fold_cp437(byte);
  if (byte < 0x80) return fold_cp437(byte);
  return byte_of(fold_unicode(latin1::to_unicode(byte)), encoding).value_or(byte);
}

std::u32string cp437_characters(std::string_view typed) {
  std::u32string characters;
  for (const char c : typed) {
    const auto b = static_cast<uint8_t>(c);
    characters.push_back(b < 0x80 ? char32_t{b} : cp437::to_unicode(b));
  }
  return characters;
}

}  // namespace

std::u32string SearchPattern::utf8_characters(std::string_view utf8) {
  std::u32string characters;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const cp437::Utf8Char c = cp437::decode_utf8(utf8.substr(i));
    if (b >= 0x80 && c.status == cp437::Utf8Char::Status::kOk) {
      characters.push_back(c.ch);
      i += c.length;
    } else {
      characters.push_back(b < 0x80 ? char32_t{b} : cp437::to_unicode(b));
      ++i;
    }
  }
  return characters;
}

SearchPattern::SearchPattern(std::string_view typed, TextEncoding encoding)
    : SearchPattern(cp437_characters(typed), encoding) {
  typed_ = typed;
}

SearchPattern::SearchPattern(std::u32string_view typed_characters, TextEncoding encoding)
    : encoding_(encoding) {
  // What a typed character of no width shows is nothing, as in the text.
  std::u32string characters = unicode::composed(typed_characters);
  std::erase_if(characters, [](char32_t c) {
    return c >= kFirstAfterC1 && unicode_char(c, 1).role == CharRole::kNoCell;
  });
  compares_replacement_ = characters.find(kReplacement) != std::u32string::npos;
  for (size_t i = 0; i < characters.size();) {
    size_t end = i + 1;
    while (end < characters.size() && unicode::is_mark(characters[end])) ++end;
    unicode::append_compared_form(std::u32string_view(characters).substr(i, end - i), compared_);
    i = end;
  }
  for (int b = 0; b < 256; ++b) byte_fold_[b] = fold_byte(static_cast<uint8_t>(b), encoding);
  for (const char32_t ch : characters) {
    if (encoding != TextEncoding::kUtf8) {
      const std::optional<uint8_t> b =
          ch < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(ch)) : byte_of(ch, encoding);
      if (!b) unmatchable_ = true;
      const uint8_t folded = byte_fold_[b.value_or('?')];
      units_.push_back(Unit{1, folded});
      bytes_.push_back(folded);
      continue;
    }
    const char32_t folded = fold_unicode(ch);
    std::string utf8;
    cp437::append_utf8(utf8, folded);
    units_.push_back(Unit{static_cast<uint8_t>(utf8.size()), folded});
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
  }
  // A struck-over letter takes three bytes or more, each mark two or more.
  reach_ = std::min<size_t>(bytes_.size() * kReachPerByte + kReachSlack, kMostReach);
  build_skip_tables();
}

void SearchPattern::build_skip_tables() {
  may_stand_.assign(bytes_.size(), std::array<bool, 256>{});
  size_t at = 0;
  for (const Unit& unit : units_) {
    if (encoding_ != TextEncoding::kUtf8) {
      for (int b = 0; b < 256; ++b) may_stand_[at][b] = byte_fold_[b] == unit.folded;
    } else if (unit.length == 1) {
      for (int b = 0; b < 0x80; ++b)
        may_stand_[at][b] = fold_unicode(static_cast<char32_t>(b)) == unit.folded;
    } else if (unit.length == 2) {
      for (char32_t code = 0x80; code <= kMaxTwoByte; ++code) {
        if (fold_unicode(code) != unit.folded) continue;
        may_stand_[at][0xC0 | code >> 6] = true;
        may_stand_[at + 1][0x80 | (code & 0x3F)] = true;
      }
    } else {
      for (size_t i = 0; i < unit.length; ++i) may_stand_[at + i][bytes_[at + i]] = true;
    }
    at += unit.length;
  }
  const auto at_most_two = [](const std::array<bool, 256>& may, TwoBytes& two) {
    int count = 0;
    for (int b = 0; b < 256; ++b) {
      if (!may[b]) continue;
      if (++count > 2) return false;
      (count == 1 ? two.one : two.other) = static_cast<uint8_t>(b);
    }
    if (count == 1) two.other = two.one;
    return count > 0;
  };
  two_byte_ends_ = !bytes_.empty() && at_most_two(may_stand_.front(), first_bytes_) &&
                   at_most_two(may_stand_.back(), last_bytes_);
  const auto m = static_cast<uint32_t>(bytes_.size());
  skip_forward_.fill(m);
  skip_backward_.fill(m);
  for (uint32_t i = 0; i + 1 < m; ++i) {
    for (int b = 0; b < 256; ++b) {
      if (may_stand_[i][b]) skip_forward_[b] = m - 1 - i;
    }
  }
  for (uint32_t i = m; i-- > 1;) {
    for (int b = 0; b < 256; ++b) {
      if (may_stand_[i][b]) skip_backward_[b] = i;
    }
  }
}

bool SearchPattern::unit_matches(const Unit& unit, const uint8_t* text) const {
  if (encoding_ != TextEncoding::kUtf8) return byte_fold_[text[0]] == unit.folded;
  if (unit.length == 1) return text[0] < 0x80 && fold_unicode(text[0]) == unit.folded;
  if (unit.length == 2) {
    const std::optional<char32_t> code = two_byte_code(text);
    return code && fold_unicode(*code) == unit.folded;
  }
  return true;  // no case: the filter has compared the bytes
}

bool SearchPattern::matches_at(std::span<const uint8_t> text, size_t at) const {
  if (empty() || at > text.size() || text.size() - at < bytes_.size()) return false;
  const uint8_t* p = text.data() + at;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    if (!may_stand_[i][p[i]]) return false;
  }
  for (const Unit& unit : units_) {
    if (!unit_matches(unit, p)) return false;
    p += unit.length;
  }
  return true;
}

// Where no byte makes the shown cells differ from the bytes, the first
// match of the bytes is the first shown one. Only the stretch up to a match
// and a reach past it is looked at for such bytes: a match takes at most a
// reach, so no shown match can begin before it and end beyond that stretch.
// (Looking at all the rest each time made the matches of a page cost a
// block's length each.)
std::optional<size_t> SearchPattern::find_in(std::span<const uint8_t> text, size_t from,
                                             size_t* length) const {
  if (empty() || from >= text.size()) return std::nullopt;
  const std::optional<size_t> plain = find_bytes_in(text, from);
  const size_t looked_at =
      plain ? std::min(text.size(), *plain + 2 * reach_ + 1) - from : text.size() - from;
  if (shown_differs(text.subspan(from, looked_at))) return find_shown_in(text, from, length);
  if (length != nullptr) *length = bytes_.size();
  return plain;
}

// Sixteen positions at a time where the bytes that may begin and end a
// match allow it (as grep and memchr do), each candidate then tested whole;
// the last positions, and patterns whose ends may be many bytes, by the
// skip tables.
std::optional<size_t> SearchPattern::find_bytes_in(std::span<const uint8_t> text,
                                                   size_t from) const {
  const size_t m = bytes_.size();
  if (text.size() < m) return std::nullopt;
  const std::array<bool, 256>& last = may_stand_[m - 1];
  const uint8_t* data = text.data();
#if defined(__SSE2__)
  if (two_byte_ends_) {
    const auto splat = [](uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); };
    const __m128i first_one = splat(first_bytes_.one);
    const __m128i first_other = splat(first_bytes_.other);
    const __m128i last_one = splat(last_bytes_.one);
    const __m128i last_other = splat(last_bytes_.other);
    for (; from + m + 15 <= text.size(); from += 16) {
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + m - 1));
      const __m128i may_start =
          _mm_or_si128(_mm_cmpeq_epi8(starts, first_one), _mm_cmpeq_epi8(starts, first_other));
      const __m128i may_end =
          _mm_or_si128(_mm_cmpeq_epi8(ends, last_one), _mm_cmpeq_epi8(ends, last_other));
      for (auto candidates =
               static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(may_start, may_end)));
           candidates != 0; candidates &= candidates - 1) {
        const size_t at = from + static_cast<size_t>(__builtin_ctz(candidates));
        if (matches_at(text, at)) return at;
      }
    }
  }
#endif
  for (size_t pos = from; pos <= text.size() - m;) {
    const uint8_t end = data[pos + m - 1];
    if (last[end] && matches_at(text, pos)) return pos;
    pos += skip_forward_[end];
  }
  return std::nullopt;
}

std::optional<size_t> SearchPattern::find_last_in(std::span<const uint8_t> text, size_t before,
                                                  size_t* length) const {
  const size_t m = bytes_.size();
  if (empty() || before == 0) return std::nullopt;
  if (shown_differs(text)) {
    std::optional<size_t> last;
    size_t last_length = 0;
    for (size_t at = 0, n = 0; at < before;) {
      const std::optional<size_t> hit = find_shown_in(text, at, &n);
      if (!hit || *hit >= before) break;
      last = hit;
      last_length = n;
      at = *hit + 1;
    }
    if (last && length != nullptr) *length = last_length;
    return last;
  }
  if (length != nullptr) *length = m;
  if (text.size() < m) return std::nullopt;
  const std::array<bool, 256>& first = may_stand_[0];
  size_t pos = std::min(before - 1, text.size() - m);
  for (;;) {
    const uint8_t start = text[pos];
    if (first[start] && matches_at(text, pos)) return pos;
    if (pos < skip_backward_[start]) return std::nullopt;
    pos -= skip_backward_[start];
  }
}

bool SearchPattern::shown_differs(std::span<const uint8_t> text) const {
  if (encoding_ == TextEncoding::kUtf8 && compares_replacement_) return true;
  return !shows_its_characters_alone(text, encoding_);
}

namespace {

// A cell as the search compares it: a glyph with its marks composed and
// case folded; any other character the text gives a cell as itself; a
// cell that shows nothing as nothing.
void append_compared_cell(const ShownCell& cell, std::u32string& out) {
  if (cell.role == CharRole::kMark || cell.role == CharRole::kNoCell) return;
  if (cell.role != CharRole::kGlyph || cell.marks[0] == 0) {
    const char32_t single[] = {cell.code};
    unicode::append_compared_form(std::u32string_view(single, 1), out);
    return;
  }
  std::u32string cluster(1, cell.code);
  for (const char32_t mark : cell.marks) {
    if (mark != 0) cluster.push_back(mark);
  }
  unicode::append_compared_form(cluster, out);
}

struct ComparedCell {
  size_t begin;
  size_t end;
  std::u32string compared;
};

// The cells of a stretch from a place on, read as they are needed and let
// go once no match can begin at them.
class ComparedCells {
 public:
  ComparedCells(std::span<const uint8_t> text, TextEncoding encoding, size_t from)
      : reader_(text, encoding, from) {}
  // Cell `k` of those held (0: the first); false past the stretch's end.
  bool has(size_t k) {
    while (held_.size() <= k) {
      const std::optional<ShownCell> cell = reader_.next();
      if (!cell) return false;
      ComparedCell compared{cell->begin, cell->end, {}};
      append_compared_cell(*cell, compared.compared);
      held_.push_back(std::move(compared));
    }
    return true;
  }
  const ComparedCell& operator[](size_t k) const { return held_[k]; }
  void drop_first() { held_.pop_front(); }

 private:
  CellReader reader_;
  std::deque<ComparedCell> held_;
};

}  // namespace

size_t SearchPattern::cell_boundary_from(std::span<const uint8_t> text, size_t at) const {
  if (!shown_differs(text)) return at;
  CellReader cells(text, encoding_);
  size_t p = 0;
  while (p < at) {
    const std::optional<ShownCell> cell = cells.next();
    if (!cell) break;
    p = cell->end;
  }
  return std::max(p, at);
}

// A match begins at a cell that shows something and ends with a cell. The
// cells are read from a little before `from`, so that a place inside a
// struck-over pair or after a letter's start is never taken for a cell.
// When the cells from a start run out before the pattern does, those from
// any later start hold even less of it: the search ends there.
std::optional<size_t> SearchPattern::find_shown_in(std::span<const uint8_t> text, size_t from,
                                                   size_t* length) const {
  if (compared_.empty()) return std::nullopt;
  ComparedCells cells(text, encoding_, from > reach_ ? from - reach_ : 0);
  for (; cells.has(0); cells.drop_first()) {
    if (cells[0].begin < from || cells[0].compared.empty()) continue;
    size_t matched = 0;
    size_t k = 0;
    for (; matched < compared_.size(); ++k) {
      if (!cells.has(k)) return std::nullopt;
      const std::u32string& cell = cells[k].compared;
      if (cell.size() > compared_.size() - matched ||
          compared_.compare(matched, cell.size(), cell) != 0) {
        break;
      }
      matched += cell.size();
    }
    if (matched == compared_.size()) {
      if (length != nullptr) *length = cells[k - 1].end - cells[0].begin;
      return cells[0].begin;
    }
  }
  return std::nullopt;
}

namespace {

uint16_t block_of(int64_t offset) {
  return static_cast<uint16_t>(offset / kBlockSize + 1);
}

// The tail of the block in hand, from `tail_from`, joined to the bytes after
// it: where the matches cut by the block's end lie.
struct Seam {
  std::vector<uint8_t> bytes;
  size_t tail = 0;  // bytes from the block in hand
};

// `pattern_length`: the most bytes a match may take.
std::optional<Seam> seam_after_block(BlockLoader& blocks, size_t pattern_length, int16_t& error) {
  Seam seam;
  if (pattern_length < 2 || blocks.is_last_block()) return seam;
  const std::span<const uint8_t> bytes = blocks.bytes();
  seam.tail = std::min(pattern_length - 1, bytes.size());
  seam.bytes.assign(bytes.end() - static_cast<ptrdiff_t>(seam.tail), bytes.end());
  seam.bytes.resize(seam.tail + pattern_length - 1);
  uint32_t got = 0;
  error = blocks.read_after_block(seam.bytes.data() + seam.tail,
                                  static_cast<uint32_t>(pattern_length - 1), got);
  if (error != 0) return std::nullopt;
  seam.bytes.resize(seam.tail + got);
  return seam;
}

}  // namespace

std::optional<int64_t> find_next(BlockLoader& blocks, const SearchPattern& pattern, int64_t from,
                                 int16_t& error, int64_t until, size_t* length) {
  error = 0;
  if (pattern.empty()) return std::nullopt;
  from = std::max<int64_t>(from, 0);
  until = std::min<int64_t>(until, blocks.file_size());
  const auto before_until = [&](int64_t hit) -> std::optional<int64_t> {
    if (hit < until) return hit;
    return std::nullopt;
  };
  size_t continued = 0;  // bytes at the block's start that end a cell of the block before
  for (uint16_t block = block_of(from); text_offset(block, 1) < until; ++block) {
    if (block != blocks.block() && (error = blocks.load(block)) != 0) return std::nullopt;
    const int64_t base = text_offset(block, 1);
    const auto start = std::max(static_cast<size_t>(std::max<int64_t>(from - base, 0)), continued);
    // The first match whole in the block, and the first the block's end
    // cuts: a match read as shown may be cut though one after it is whole,
    // so the earlier of the two wins.
    std::optional<int64_t> found;
    if (const auto hit = pattern.find_in(blocks.bytes(), start, length)) {
      found = base + static_cast<int64_t>(*hit);
    }
    const int64_t block_end = base + static_cast<int64_t>(blocks.bytes().size());
    if (found && *found + static_cast<int64_t>(pattern.reach()) < block_end) {
      return before_until(*found);
    }
    const std::optional<Seam> seam = seam_after_block(blocks, pattern.reach(), error);
    if (!seam) return std::nullopt;
    const int64_t seam_base = block_end - static_cast<int64_t>(seam->tail);
    const auto seam_start = static_cast<size_t>(std::max<int64_t>(from - seam_base, 0));
    size_t seam_length = 0;
    if (const auto hit = pattern.find_in(seam->bytes, seam_start, &seam_length);
        hit && *hit < seam->tail && (!found || seam_base + static_cast<int64_t>(*hit) < *found)) {
      if (length != nullptr) *length = seam_length;
      found = seam_base + static_cast<int64_t>(*hit);
    }
    if (found) return before_until(*found);
    continued = pattern.cell_boundary_from(seam->bytes, seam->tail) - seam->tail;
  }
  return std::nullopt;
}

std::optional<int64_t> find_previous(BlockLoader& blocks, const SearchPattern& pattern,
                                     int64_t before, int16_t& error, size_t* length) {
  error = 0;
  before = std::min<int64_t>(before, blocks.file_size());
  if (pattern.empty() || before <= 0) return std::nullopt;
  for (uint16_t block = block_of(before - 1); block >= 1; --block) {
    if (block != blocks.block() && (error = blocks.load(block)) != 0) return std::nullopt;
    const int64_t base = text_offset(block, 1);
    const std::optional<Seam> seam = seam_after_block(blocks, pattern.reach(), error);
    if (!seam) return std::nullopt;
    const int64_t seam_base = base + static_cast<int64_t>(blocks.bytes().size() - seam->tail);
    const int64_t seam_limit = std::min<int64_t>(before - seam_base, seam->tail);
    if (seam_limit > 0) {
      if (const auto hit =
              pattern.find_last_in(seam->bytes, static_cast<size_t>(seam_limit), length)) {
        return seam_base + static_cast<int64_t>(*hit);
      }
    }
    const auto limit = static_cast<size_t>(std::min<int64_t>(before - base, kBlockSize));
    if (const auto hit = pattern.find_last_in(blocks.bytes(), limit, length)) {
      return base + static_cast<int64_t>(*hit);
    }
  }
  return std::nullopt;
}

}  // namespace zelmor

// Matching lines of a stored text; see text_grep.h. A line lies whole in
// one block most of the time and is searched where it lies, all the whole
// lines of a block in one search; only a line cut by a block's end is
// copied, to be completed from the next blocks (LineAcrossBlocks).
#include "text/text_grep.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "text/block_loader.h"
#include "text/text_search.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace zelmor {
namespace {

// The line feeds in `bytes`. Counting is most of a search that finds
// nothing, so it goes sixteen bytes at a time into byte-wide counters,
// summed before any can overflow (std::count widens every byte to 64 bits).
int64_t count_line_feeds(const uint8_t* bytes, size_t size) {
  int64_t count = 0;
  size_t at = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (size - at >= 16) {
    __m128i counters = _mm_setzero_si128();
    const size_t rounds = std::min<size_t>((size - at) / 16, 255);
    for (size_t i = 0; i < rounds; ++i, at += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(chunk, line_feed));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; at < size; ++at) count += bytes[at] == '\n';
  return count;
}

// A line cut by a block's end, read on piece by piece. Up to kMostLineBytes
// it is held whole and searched once it ends. Past that only its first
// kMostLineBytes stay; the search goes on through a window: the tail of what
// was searched before (two reaches of the pattern: one for a match that
// began there, one before it, so that the cells are read from a place the
// text's own cells begin at, as a search from a line's start reads them)
// and the next piece.
class LineAcrossBlocks {
 public:
  bool open() const { return length_ > 0; }
  void add(std::span<const uint8_t> piece, const SearchPattern& pattern) {
    const size_t fits = std::min(piece.size(), kMostLineBytes - head_.size());
    head_.insert(head_.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(fits));
    length_ += static_cast<int64_t>(piece.size());
    if (fits < piece.size()) search_on(piece.subspan(fits), pattern);
  }
  // The line ended: whether it holds the pattern.
  bool holds(const SearchPattern& pattern) {
    return matched_ || (!past_head_ && pattern.find_in(head_).has_value());
  }
  GrepLine line(int64_t number, TextEncoding encoding) const {
    return GrepLine{number, head_, length_, encoding};
  }
  void clear() {
    head_.clear();
    window_.clear();
    length_ = 0;
    matched_ = past_head_ = false;
  }

 private:
  void search_on(std::span<const uint8_t> rest, const SearchPattern& pattern) {
    if (!past_head_) {
      past_head_ = true;
      matched_ = pattern.find_in(head_).has_value();
      keep_tail(head_, pattern);
    }
    if (matched_) return;
    const size_t before = window_.size();
    window_.insert(window_.end(), rest.begin(), rest.end());
    const size_t from = before - std::min(before, pattern.reach() - 1);
    matched_ = pattern.find_in(window_, from).has_value();
    keep_tail(window_, pattern);
  }
  void keep_tail(const std::vector<uint8_t>& searched, const SearchPattern& pattern) {
    const size_t keep = std::min(searched.size(), 2 * pattern.reach());
    std::vector<uint8_t> tail(searched.end() - static_cast<ptrdiff_t>(keep), searched.end());
    window_.swap(tail);
  }

  std::vector<uint8_t> head_;    // the line's first bytes, at most kMostLineBytes
  std::vector<uint8_t> window_;  // past the head: the tail searched last
  int64_t length_ = 0;
  bool past_head_ = false;
  bool matched_ = false;
};

}  // namespace

GrepResult grep_text(TextSource& source, int32_t size, std::span<uint8_t> buffer,
                     std::u32string_view characters, const MatchingLine& on_line) {
  GrepResult result;
  BlockLoader blocks(source, buffer, size);
  if ((result.dos_error = blocks.open()) != 0) return result;
  std::optional<SearchPattern> pattern;
  TextEncoding encoding = TextEncoding::kCp437;
  LineAcrossBlocks cut_line;
  int64_t line_number = 1;
  const auto take_line = [&](const GrepLine& line, bool holds) {
    if (holds) {
      ++result.lines;
      on_line(line);
    }
    ++line_number;
  };
  const auto take_cut_line = [&] {
    take_line(cut_line.line(line_number, encoding), cut_line.holds(*pattern));
    cut_line.clear();
  };
  for (uint16_t block = 1; text_offset(block, 1) < size; ++block) {
    if ((result.dos_error = blocks.load(block)) != 0) break;
    const std::span<const uint8_t> bytes = blocks.bytes();
    if (!pattern) {
      encoding = detect_encoding(bytes);
      pattern.emplace(characters, encoding);
    }
    size_t start = 0;
    if (cut_line.open()) {
      const void* found = std::memchr(bytes.data(), '\n', bytes.size());
      if (found == nullptr) {
        cut_line.add(bytes, *pattern);
        continue;
      }
      start = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
      cut_line.add(bytes.first(start), *pattern);
      take_cut_line();
      ++start;
    }
    // The whole lines of the block are searched as one; only a line that
    // holds a match is looked for, and the lines before it counted.
    const void* last_end = memrchr(bytes.data() + start, '\n', bytes.size() - start);
    const size_t whole =
        last_end == nullptr
            ? start
            : static_cast<size_t>(static_cast<const uint8_t*>(last_end) - bytes.data()) + 1;
    const std::span<const uint8_t> lines = bytes.first(whole);
    while (start < whole) {
      const std::optional<size_t> match = pattern->find_in(lines, start);
      const size_t at = match.value_or(whole);
      const auto line_start = [&] {
        const void* before =
            at == start ? nullptr : memrchr(lines.data() + start, '\n', at - start);
        return before == nullptr
                   ? start
                   : static_cast<size_t>(static_cast<const uint8_t*>(before) - lines.data()) + 1;
      }();
      line_number += count_line_feeds(lines.data() + start, line_start - start);
      if (!match) break;
      const auto end = static_cast<size_t>(
          static_cast<const uint8_t*>(std::memchr(lines.data() + at, '\n', whole - at)) -
          lines.data());
      const std::span<const uint8_t> line = lines.subspan(line_start, end - line_start);
      // The match may run on past the line's end (a pattern that holds a
      // line feed): the line alone must hold one.
      take_line(GrepLine{line_number, line, static_cast<int64_t>(line.size()), encoding},
                pattern->find_in(line).has_value());
      start = end + 1;
    }
    // A last line that is no line at all (the block ends on a line feed)
    // is not begun.
    if (whole < bytes.size()) cut_line.add(bytes.subspan(whole), *pattern);
  }
  if (result.dos_error == 0 && cut_line.open()) take_cut_line();
  blocks.close();
  return result;
}

}  // namespace zelmor

// Matching lines of a stored text; see text_grep.h. A line lies whole in
// one block most of the time and is searched where it lies, all the whole
// lines of a block in one search; only a line cut by a block's end is
// copied, to be completed from the next block.
#include "text/text_grep.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "text/block_loader.h"
#include "text/text_encoding.h"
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

}  // namespace

GrepResult grep_text(TextSource& source, int32_t size, std::span<uint8_t> buffer,
                     std::u32string_view characters, const MatchingLine& on_line) {
  GrepResult result;
  BlockLoader blocks(source, buffer, size);
  if ((result.dos_error = blocks.open()) != 0) return result;
  std::optional<SearchPattern> pattern;
  std::vector<uint8_t> cut_line;  // the start of a line cut by a block's end
  int64_t line_number = 1;
  const auto take_line = [&](std::span<const uint8_t> line) {
    if (pattern->find_in(line)) {
      ++result.lines;
      on_line(line_number, {reinterpret_cast<const char*>(line.data()), line.size()});
    }
    ++line_number;
  };
  for (uint16_t block = 1; text_offset(block, 1) < size; ++block) {
    if ((result.dos_error = blocks.load(block)) != 0) break;
    const std::span<const uint8_t> bytes = blocks.bytes();
    if (!pattern) pattern.emplace(characters, detect_encoding(bytes));
    size_t start = 0;
    if (!cut_line.empty()) {
      const void* found = std::memchr(bytes.data(), '\n', bytes.size());
      if (found == nullptr) {
        cut_line.insert(cut_line.end(), bytes.begin(), bytes.end());
        continue;
      }
      start = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
      cut_line.insert(cut_line.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(start));
      take_line(cut_line);
      cut_line.clear();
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
      take_line(lines.subspan(line_start, end - line_start));
      start = end + 1;
    }
    start = whole;
    cut_line.insert(cut_line.end(), bytes.begin() + static_cast<ptrdiff_t>(start), bytes.end());
  }
  if (result.dos_error == 0 && !cut_line.empty()) take_line(cut_line);
  blocks.close();
  return result;
}

}  // namespace zelmor

// Plain-run scan; see plain_run.h. Sixteen bytes a step with SSE2 where the
// target has it (every x86-64). A run's last few bytes are one more load of
// sixteen that ends inside the span, its bytes outside the range masked off,
// so short runs (a line of text) cost no byte-by-byte loop. Other targets
// take the bytes one at a time.
#include "viewer/plain_run.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelmor {

#if defined(__SSE2__)
namespace {

constexpr size_t kStep = 16;

// Bit k set: byte k of the sixteen at `p` is not plain.
unsigned not_plain_mask(const uint8_t* p) {
  // Byte b is plain when b - 0x20 (wrapping) is at most 0x7E - 0x20, that is
  // when it equals its minimum with that span.
  const __m128i v =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
  const __m128i span = _mm_set1_epi8(0x7E - 0x20);
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, span), v))) &
         0xFFFFu;
}

}  // namespace
#endif

size_t plain_run_length(std::span<const uint8_t> bytes, size_t from, size_t limit) {
  size_t i = from;
  const size_t end = from + limit;
#if defined(__SSE2__)
  for (; i + kStep <= end; i += kStep) {
    if (const unsigned stop = not_plain_mask(bytes.data() + i); stop != 0) {
      return i - from + static_cast<size_t>(__builtin_ctz(stop));
    }
  }
  if (i == end) return limit;
  if (bytes.size() >= kStep) {
    // Sixteen bytes that hold i..end - 1 and lie within the span.
    const size_t load = std::min(i, bytes.size() - kStep);
    const size_t skip = i - load;
    const unsigned stop = (not_plain_mask(bytes.data() + load) >> skip) | 1u << (end - i);
    return i - from + static_cast<size_t>(__builtin_ctz(stop));
  }
#endif
  while (i < end && is_plain_ascii(bytes[i])) ++i;
  return i - from;
}

}  // namespace zelmor

// The utf8proc calls; see unicode.h. Code points outside Unicode's range are
// left as they are: utf8proc refuses them, and the text shows them as the
// replacement character anyway.
#include "platform/console/unicode.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/console/cp437.h"

namespace zelmor::unicode {
namespace {

constexpr char32_t kLastCode = 0x10FFFF;

bool variation_selector(char32_t code) {
  return (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0100 && code <= 0xE01EF);
}

}  // namespace

bool is_mark(char32_t code) {
  // Variation selectors have the non-spacing category themselves, so they must be ruled out before
  // the lookup below. No combining mark lies under U+0300.
  if (code < 0x300 || code > kLastCode || variation_selector(code)) return false;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
}

char32_t fold(char32_t code) {
  if (code < 0x80) return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
  if (code > kLastCode) return code;
  std::array<utf8proc_int32_t, 4> folded{};
  int boundary = 0;
  const utf8proc_ssize_t n =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code), folded.data(), folded.size(),
                              UTF8PROC_CASEFOLD, &boundary);
  // The count is the full length of the fold: ß yields 2 and comes back unchanged, as does a code
  // for which utf8proc reports a negative error.
  return n == 1 ? static_cast<char32_t>(folded[0]) : code;
}

namespace {

// Goes through UTF-8 because utf8proc_map takes and returns bytes. The length is passed
// explicitly, so a zero character inside the text does not end it.
std::u32string mapped(std::u32string_view characters, int options) {
  std::string utf8;
  for (const char32_t c : characters) cp437::append_utf8(utf8, c > kLastCode ? 0xFFFD : c);
  utf8proc_uint8_t* result = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                          static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                                          static_cast<utf8proc_option_t>(options));
  // A negative count is a utf8proc error; the caller then gets its characters back unmapped.
  if (n < 0 || result == nullptr) return std::u32string(characters);
  std::u32string out;
  const utf8proc_uint8_t* p = result;
  const utf8proc_uint8_t* end = result + n;
  while (p < end) {
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(p, end - p, &code);
    // Stopping here on an error keeps a negative length from moving the pointer backwards.
    if (length <= 0) break;
    out.push_back(static_cast<char32_t>(code));
    p += length;
  }
  // utf8proc_map allocates the result with malloc and leaves freeing it to the caller.
  std::free(result);
  return out;
}

}  // namespace

void append_compared_form(std::u32string_view cluster, std::u32string& out) {
  if (cluster.size() == 1 && cluster[0] < 0x80) {
    out.push_back(fold(cluster[0]));
    return;
  }
  if (cluster.size() == 1) {
    if (cluster[0] > kLastCode) {
      out.push_back(cluster[0]);
      return;
    }
    std::array<utf8proc_int32_t, 4> folded{};
    int boundary = 0;
    const utf8proc_ssize_t n =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cluster[0]), folded.data(),
                                folded.size(), UTF8PROC_CASEFOLD, &boundary);
    // utf8proc returns the length it needs even when the buffer is too small, so a count above 4
    // would make the loop below read past the array.
    if (n < 1 || n > static_cast<utf8proc_ssize_t>(folded.size())) {
      out.push_back(cluster[0]);
      return;
    }
    for (utf8proc_ssize_t i = 0; i < n; ++i) out.push_back(static_cast<char32_t>(folded[i]));
    return;
  }
  // Folding and composing together make E + U+0301 come out as U+00E9, the same as a lone U+00C9
  // folded above.
  out += mapped(cluster, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

std::u32string composed(std::u32string_view characters) {
  bool plain = true;
  for (const char32_t c : characters) plain = plain && c < 0x300;
  // Text wholly below U+0300 is already in composed form, so the conversion to UTF-8 and back is
  // skipped; empty text takes this way too.
  if (plain) return std::u32string(characters);
  return mapped(characters, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

}  // namespace zelmor::unicode

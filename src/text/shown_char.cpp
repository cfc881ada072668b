// Characters of a stored text and their roles; see shown_char.h.
#include "text/shown_char.h"

#include <algorithm>
#include <string_view>

#include "platform/console/cell_width.h"
#include "platform/console/cp437.h"
#include "platform/console/unicode.h"
#include "text/latin1.h"

namespace zelmor {
namespace {

constexpr size_t kMostUtf8Length = 4;

SingleByteChars chars_of(TextEncoding encoding) {
  SingleByteChars chars{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    chars[static_cast<size_t>(b)] = single_byte_char(static_cast<uint8_t>(b), encoding);
  }
  return chars;
}

}  // namespace

// Expects a code from U+0080 up, as the first test would turn ASCII letters into blanks too. Width
// is asked before the mark test, so a code that cell_width gives cells is a glyph either way.
ShownChar unicode_char(char32_t code, uint8_t length) {
  if (code < kFirstAfterC1) return ShownChar{code, length, CharRole::kBlank, 0};
  const uint8_t width = cell_width(code);
  if (width != 0) return ShownChar{code, length, CharRole::kGlyph, width};
  return ShownChar{code, length, unicode::is_mark(code) ? CharRole::kMark : CharRole::kNoCell, 0};
}

ShownChar single_byte_char(uint8_t b, TextEncoding encoding) {
  if (b < 0x80) {
    const CharRole role = byte_role(b);
    return ShownChar{b, 1, role, static_cast<uint8_t>(role == CharRole::kGlyph ? 1 : 0)};
  }
  // 0x80 becomes U+20AC and is measured by cell_width, while 0x81 stays U+0081 and so comes back
  // as a blank.
  if (encoding == TextEncoding::kLatin1) return unicode_char(latin1::to_unicode(b), 1);
  if (b == kLineBreak255) return ShownChar{cp437::to_unicode(b), 1, CharRole::kLineBreak, 0};
  return ShownChar{cp437::to_unicode(b), 1, CharRole::kGlyph, 1};
}

// The first call builds both tables, whichever encoding is asked for. UTF-8 gets the code page 437
// one, of which read_char uses only the ASCII half.
const SingleByteChars& single_byte_chars(TextEncoding encoding) {
  static const SingleByteChars cp437_chars = chars_of(TextEncoding::kCp437);
  static const SingleByteChars latin1_chars = chars_of(TextEncoding::kLatin1);
  return encoding == TextEncoding::kLatin1 ? latin1_chars : cp437_chars;
}

ShownChar read_char(std::span<const uint8_t> rest, TextEncoding encoding) {
  const uint8_t b = rest[0];
  if (encoding != TextEncoding::kUtf8) return single_byte_chars(encoding)[b];
  if (b < 0x80) return single_byte_chars(TextEncoding::kCp437)[b];
  // This inline check settles whole valid sequences; what it turns down goes to decode_utf8, which
  // tells a cut sequence from an invalid one.
  if (const std::optional<Utf8Sequence> whole = whole_utf8_sequence(rest)) {
    return unicode_char(whole->code, whole->length);
  }
  const std::string_view view(reinterpret_cast<const char*>(rest.data()),
                              std::min(rest.size(), kMostUtf8Length));
  const cp437::Utf8Char c = cp437::decode_utf8(view);
  if (c.status == cp437::Utf8Char::Status::kOk) {
    return unicode_char(c.ch, static_cast<uint8_t>(c.length));
  }
  if (c.status == cp437::Utf8Char::Status::kIncomplete) return ShownChar{kReplacement, 0};
  return replacement_char();
}

// Looks back at most three bytes, since a cut sequence lacks at least one of its four. For bytes
// ending in E2 82, the 82 is skipped, E2 reads as length 0, and the result is the size less two.
size_t uncut_length(std::span<const uint8_t> bytes, TextEncoding encoding) {
  if (encoding != TextEncoding::kUtf8) return bytes.size();
  for (size_t back = 1; back <= std::min(bytes.size(), kMostUtf8Length - 1); ++back) {
    const size_t at = bytes.size() - back;
    if ((bytes[at] & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    return read_char(bytes.subspan(at), encoding).length == 0 ? at : bytes.size();
  }
  return bytes.size();
}

ShownChar read_char_in(std::span<const uint8_t> rest, TextEncoding encoding) {
  const ShownChar c = read_char(rest, encoding);
  return c.length == 0 ? replacement_char() : c;
}

}  // namespace zelmor

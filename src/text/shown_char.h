// One character of a stored text as its encoding reads it, and what it does
// where the text is shown: the first half of the model of a shown cell (the
// second is the overstrike rule, overstrike.h). The reader's layout, its
// counting pass, the search and --grep's lines all read characters here.
//
// Decoding, per encoding:
//   code page 437  one byte a character; from 0x80 up the code page's own
//                  character (0x82 is U+00E9), below it the byte itself
//   UTF-8          a valid sequence is its code point; each byte of an
//                  invalid sequence is U+FFFD; a sequence the bytes in hand
//                  cut short is neither (see read_char)
//   Latin-1        one byte a character, 0x80-0x9F as Windows-1252 (latin1.h)
//
// What a character does is its role. The byte rules are the same in every
// encoding: 10 and 13 break the line, 9 is a tab, 8 may strike the
// character before it over, 28-31 take no room, the other bytes below 32
// show as a blank, and so do the C1 controls (U+0080-U+009F). Code page 437
// byte 255 breaks the line too. Every other character is a glyph of one or
// two cells (cell_width.h), a mark drawn on the glyph before it, or a
// character of no width that takes no cell (a joiner, a direction mark).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "text/text_encoding.h"

namespace zelmor {

enum class CharRole : uint8_t {
  kGlyph,      // takes `width` cells (1 or 2)
  kMark,       // drawn on the glyph before it, or nowhere when none stands there
  kNoCell,     // of no width and no mark: takes no cell and changes nothing
  kBlank,      // a control: one blank cell
  kBackspace,  // byte 8: see overstrike.h; a blank when it strikes nothing
  kLineBreak,  // 10, 13 (and code page 437's 255); see after_carriage_return
  kTab,        // to the next tab stop
  kNoRoom,     // 28-31: nothing at all, but nothing before it is struck over
};

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLF = 10;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLineBreak255 = 255;  // code page 437's line break
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstAfterC1 = 0xA0;  // U+0080..U+009F are controls

struct ShownChar {
  char32_t code = 0;
  uint8_t length = 1;  // bytes it takes; 0: a UTF-8 sequence cut short (see read_char)
  CharRole role = CharRole::kBlank;
  uint8_t width = 1;  // cells a glyph takes; 0 for every other role
};

// The role of a byte below 128, the same in every encoding; code page 437
// byte 255 aside, every byte from 128 up is read by the encoding.
constexpr CharRole byte_role(uint8_t b) {
  if (b >= 0x20 && b < 0x80) return CharRole::kGlyph;
  if (b == kBackspace) return CharRole::kBackspace;
  if (b == kTab) return CharRole::kTab;
  if (b == kLF || b == kCR) return CharRole::kLineBreak;
  if (b >= 28 && b <= 31) return CharRole::kNoRoom;
  return CharRole::kBlank;
}

// The role and width of a code point from U+0080 up in a text read as
// Unicode (UTF-8, or a Latin-1 byte's character).
ShownChar unicode_char(char32_t code, uint8_t length);

// The character a single-byte encoding (code page 437, Latin-1) reads
// from byte `b`.
ShownChar single_byte_char(uint8_t b, TextEncoding encoding);

// A valid UTF-8 character of two to four bytes whole at the front of
// `rest`: its code point and length, its role not yet looked up; none for
// anything else (plain ASCII, an invalid or cut sequence). Inline: the
// reader's counting pass takes it at every letter.
struct Utf8Sequence {
  char32_t code;
  uint8_t length;
};
inline std::optional<Utf8Sequence> whole_utf8_sequence(std::span<const uint8_t> rest) {
  const auto continues = [&](size_t i) { return i < rest.size() && (rest[i] & 0xC0) == 0x80; };
  const auto bits = [&](size_t i) { return static_cast<char32_t>(rest[i] & 0x3F); };
  const uint8_t lead = rest[0];
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (continues(1)) return Utf8Sequence{static_cast<char32_t>(lead & 0x1F) << 6 | bits(1), 2};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (continues(1) && continues(2)) {
      const char32_t code = static_cast<char32_t>(lead & 0x0F) << 12 | bits(1) << 6 | bits(2);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) return Utf8Sequence{code, 3};
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (continues(1) && continues(2) && continues(3)) {
      const char32_t code =
          static_cast<char32_t>(lead & 0x07) << 18 | bits(1) << 12 | bits(2) << 6 | bits(3);
      if (code >= 0x10000 && code <= 0x10FFFF) return Utf8Sequence{code, 4};
    }
  }
  return std::nullopt;
}

// Whether a UTF-8 sequence that begins with `lead` may be a character of
// no width (a mark, a joiner): the leads of U+0300 and up, but for the
// ranges that hold none (U+4000-U+EFFF: the ideographs, Hangul, the private
// use area). A quick filter; the character itself tells.
constexpr bool may_begin_no_width(uint8_t lead) {
  return lead >= 0xCC && (lead < 0xE4 || lead > 0xEE);
}

// What a line break does right after a 13: a 10 or 13 is part of the line
// end that 13 began (13 10, 13 13 10) and takes no room; code page 437's
// 255 shows as a blank there. Every other character is as it is.
constexpr ShownChar after_carriage_return(const ShownChar& c) {
  if (c.role != CharRole::kLineBreak) return c;
  const bool line_end = c.code == kLF || c.code == kCR;
  return ShownChar{c.code, c.length, line_end ? CharRole::kNoRoom : CharRole::kBlank, 0};
}
// Whether a character leaves the next one after a 13.
constexpr bool ends_with_carriage_return(const ShownChar& c) {
  return c.code == kCR && c.role == CharRole::kLineBreak;
}

// The character at the front of `rest`, which is not empty. A UTF-8
// sequence valid so far that `rest` ends before it does comes back with
// length 0: the caller completes it from the bytes that follow, or, where
// nothing follows, takes replacement_char.
ShownChar read_char(std::span<const uint8_t> rest, TextEncoding encoding);

// A byte that begins no UTF-8 character (invalid, or a sequence cut short by
// the text's end): it shows as U+FFFD, and the next byte is read after it.
constexpr ShownChar replacement_char() {
  return ShownChar{kReplacement, 1, CharRole::kGlyph, 1};
}

// The length of `bytes` without the UTF-8 sequence their end cuts short,
// if they end inside one; their whole length in any other case.
size_t uncut_length(std::span<const uint8_t> bytes, TextEncoding encoding);

// As read_char, a cut sequence read as replacement_char: for a span that is the
// whole text, or where what follows it does not matter.
ShownChar read_char_in(std::span<const uint8_t> rest, TextEncoding encoding);

// The 256 characters of a single-byte encoding, looked up once.
using SingleByteChars = std::array<ShownChar, 256>;
const SingleByteChars& single_byte_chars(TextEncoding encoding);

}  // namespace zelmor

// Code page 437, the character set of the PC text screen, and its meeting
// point with Unicode and UTF-8. Every byte has one Unicode character; the
// controls 0x01-0x1F and 0x7F are taken as the glyphs the PC screen shows for
// them, so that to_unicode and from_unicode round-trip all 256 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor::cp437 {

// The character a byte stands for (0x00 -> U+0000, 0xFF -> U+00A0).
char32_t to_unicode(uint8_t byte);

// What the screen shows for a byte: as to_unicode, but 0x00 and 0xFF (no-break
// space) show as a plain space.
char32_t glyph(uint8_t byte);

// The byte for a Unicode character, also accepting common look-alike variants
// (U+25B6 for 0x10, U+03B2 for 0xE1, ...). Empty when code page 437 lacks it.
std::optional<uint8_t> from_unicode(char32_t ch);
// As from_unicode, with '?' for a character code page 437 lacks.
uint8_t from_unicode_or_question(char32_t ch);

// Appends the UTF-8 form of one character (invalid code points as U+FFFD).
void append_utf8(std::string& out, char32_t ch);
// Screen glyphs of CP437 bytes as UTF-8.
std::string glyphs_to_utf8(std::string_view cp437_bytes);

// One character decoded from the front of UTF-8 text.
struct Utf8Char {
  enum class Status { kOk, kIncomplete, kInvalid };
  Status status;
  char32_t ch;    // valid when status is kOk
  size_t length;  // bytes taken; 1 for kInvalid, 0 for kIncomplete
};
// Decodes the first character. Overlong forms, surrogates and code points
// above U+10FFFF are invalid; a valid prefix cut short is incomplete.
Utf8Char decode_utf8(std::string_view bytes);

}  // namespace zelmor::cp437

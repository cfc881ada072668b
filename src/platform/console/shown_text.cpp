/*
 * Decodes bytes by charset and writes them out as UTF-8 with controls and hiding characters
 * spelled visibly. A guessed charset is settled first for the whole text; then each code page 437
 * byte or UTF-8 character is appended in turn. Both paths share the same control spelling, while
 * the glyph charset bypasses it entirely.
 */
#include "platform/console/shown_text.h"

#include <cstdio>

#include "platform/console/cp437.h"

namespace zelmor {
namespace {

// Empty input counts as valid.
bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(bytes);
    if (next.status != cp437::Utf8Char::Status::kOk) return false;
    bytes.remove_prefix(next.length);
  }
  return true;
}

// Adding 0x40 gives the letter: 0x01 becomes ^A. DEL has its own case, since the sum would leave
// ASCII.
void append_caret(std::string& out, char32_t control) {
  out += '^';
  out += control == 0x7F ? '?' : static_cast<char>(control + 0x40);
}

void append_code_point(std::string& out, char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(ch));
  out += text;
}

void append_character(std::string& out, char32_t ch, ShownAs as) {
  // Must come before the control test, which would turn the tab into ^I.
  if (ch == '\t' && as == ShownAs::kTextLine) {
    out += '\t';
  } else if (ch < 0x20 || ch == 0x7F) {
    append_caret(out, ch);
  } else if (ch >= 0x80 && ch < 0xA0) {
    out += "M-";
    append_caret(out, ch - 0x80);
  } else if (is_hiding_format(ch, as)) {
    append_code_point(out, ch);
  } else {
    cp437::append_utf8(out, ch);
  }
}

// Bytes 0x80-0xFF are letters and signs in code page 437; only the bytes
// below 0x20 and 0x7F are controls.
void append_cp437(std::string& out, uint8_t byte, ShownAs as) {
  // Higher bytes go straight to their glyph: append_character would take 0x9B for a C1 control.
  if (byte < 0x20 || byte == 0x7F) {
    append_character(out, byte, as);
  } else {
    cp437::append_utf8(out, cp437::glyph(byte));
  }
}

}  // namespace

bool is_hiding_format(char32_t ch, ShownAs as) {
  if ((ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069)) return true;
  if (ch == 0x200B || ch == 0xFEFF) return true;
  return as == ShownAs::kName && ch >= 0x200C && ch <= 0x200F;
}

std::string shown_text(std::string_view bytes, ShownCharset charset, ShownAs as) {
  if (charset == ShownCharset::kCp437Glyphs) return cp437::glyphs_to_utf8(bytes);
  std::string out;
  out.reserve(bytes.size());
  if (charset == ShownCharset::kGuess) {
    // A single malformed sequence makes the whole text code page 437.
    charset = valid_utf8(bytes) ? ShownCharset::kUtf8 : ShownCharset::kCp437;
  }
  if (charset == ShownCharset::kCp437) {
    for (const char c : bytes) append_cp437(out, static_cast<uint8_t>(c), as);
    return out;
  }
  while (!bytes.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(bytes);
    if (next.status == cp437::Utf8Char::Status::kOk) {
      append_character(out, next.ch, as);
      bytes.remove_prefix(next.length);
    } else {
      // Just one byte is consumed, so decoding resumes at the very next one.
      append_cp437(out, static_cast<uint8_t>(bytes.front()), as);
      bytes.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace zelmor

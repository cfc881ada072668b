/*
 * Turns bytes into printable text one character at a time, appending to a single output string. A
 * guessed charset is settled first by a scan of the whole text, so the loops handle just two
 * cases. Code page 437 bytes go straight to glyphs, while decoded characters are sorted into kept
 * tabs, controls and the rest.
 */
#include "platform/console/shown_text.h"

#include "platform/console/cp437.h"

namespace zelmor {
namespace {

bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(bytes);
    if (next.status != cp437::Utf8Char::Status::kOk) return false;
    bytes.remove_prefix(next.length);
  }
  return true;
}

void append_caret(std::string& out, char32_t control) {
  out += '^';
  // Adding 0x40 turns 0x01 into 'A'; DEL would become 0xBF, outside ASCII, so it gets '?'.
  out += control == 0x7F ? '?' : static_cast<char>(control + 0x40);
}

void append_character(std::string& out, char32_t ch, ShownTabs tabs) {
  if (ch == '\t' && tabs == ShownTabs::kKept) {
    out += '\t';
  } else if (ch < 0x20 || ch == 0x7F) {
    append_caret(out, ch);
  } else if (ch >= 0x80 && ch < 0xA0) {
    out += "M-";
    append_caret(out, ch - 0x80);
  } else {
    cp437::append_utf8(out, ch);
  }
}

void append_cp437(std::string& out, uint8_t byte, ShownTabs tabs) {
  if (byte == '\t' && tabs == ShownTabs::kKept) {
    out += '\t';
  } else {
    cp437::append_utf8(out, cp437::glyph(byte));
  }
}

}  // namespace

std::string shown_text(std::string_view bytes, ShownCharset charset, ShownTabs tabs) {
  std::string out;
  out.reserve(bytes.size());
  if (charset == ShownCharset::kGuess) {
    charset = valid_utf8(bytes) ? ShownCharset::kUtf8 : ShownCharset::kCp437;
  }
  if (charset == ShownCharset::kCp437) {
    for (const char c : bytes) append_cp437(out, static_cast<uint8_t>(c), tabs);
    return out;
  }
  while (!bytes.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(bytes);
    if (next.status == cp437::Utf8Char::Status::kOk) {
      append_character(out, next.ch, tabs);
      bytes.remove_prefix(next.length);
    } else {
      // Only one byte is consumed, so decoding resumes at the very next one and valid characters
      // after a broken sequence survive.
      append_cp437(out, static_cast<uint8_t>(bytes.front()), tabs);
      bytes.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace zelmor

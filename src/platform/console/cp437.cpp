// The code page 437 table. 0x20-0x7E are ASCII; the controls carry the PC
// screen glyphs (IBM's graphic interpretation), so the table is a bijection
// between the 256 bytes and 256 distinct Unicode characters. The reverse
// lookup adds a few look-alikes that other tables use for the same glyphs.
#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zelmor::cp437 {
namespace {

// Converts single characters between code page 437 bytes, Unicode and UTF-8. to_unicode picks one
// of the forward tables by byte range, and the reverse table used by from_unicode is built from
// it, so the two directions cannot drift apart. For display, glyphs_to_utf8 sends each byte
// through glyph and then append_utf8. decode_utf8 stands apart and only reads UTF-8; its callers
// pass the character on to from_unicode. The sorted reverse table is the sole shared state, and it
// is constant once built.
constexpr std::array<char16_t, 32> kControls = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

constexpr char16_t kHouse = 0x2302;  // 0x7F

constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Characters other tables use for the same glyphs.
constexpr std::array<std::pair<char32_t, uint8_t>, 8> kVariants = {{
    {0x25B6, 0x10},
    {0x25C0, 0x11},
    {0x03B2, 0xE1},
    {0x2208, 0xEE},
    {0x03F5, 0xEE},
    {0x2205, 0xED},
    {0x03D5, 0xED},
    {0x2211, 0xE4},
}};

using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 256 + kVariants.size()>;

// Puts all 256 forward pairs first, then the variants from index 256, and sorts by character for
// the binary search. No variant repeats a character of the forward tables, so each character has
// one byte.
ReverseTable build_reverse() {
  ReverseTable table{};
  for (int b = 0; b < 256; ++b) table[b] = {to_unicode(static_cast<uint8_t>(b)), b};
  std::copy(kVariants.begin(), kVariants.end(), table.begin() + 256);
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

char32_t to_unicode(uint8_t byte) {
  if (byte < 0x20) return kControls[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  // The table starts at byte 0x80, so 0xE1 reads kHigh[0x61], which is U+00DF.
  return kHigh[byte - 0x80];
}

char32_t glyph(uint8_t byte) {
  return byte == 0x00 || byte == 0xFF ? U' ' : to_unicode(byte);
}

std::optional<uint8_t> from_unicode(char32_t ch) {
  // U+007F stays out of this shortcut because byte 0x7F stands for U+2302; it is then not found in
  // the table and gives an empty result.
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint8_t>(ch);
  // Built once, on the first lookup outside printable ASCII.
  static const ReverseTable table = build_reverse();
  // Byte 0 is the smallest second member, so the search lands on the pair for ch if there is one.
  const auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{ch, 0});
  if (it == table.end() || it->first != ch) return std::nullopt;
  return it->second;
}

uint8_t from_unicode_or_question(char32_t ch) {
  return from_unicode(ch).value_or('?');
}

void append_utf8(std::string& out, char32_t ch) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so the replacement must come before
  // the length is chosen.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // U+2502 becomes E2 94 82: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string glyphs_to_utf8(std::string_view cp437_bytes) {
  std::string out;
  // Only a lower bound, as a glyph takes one to three bytes.
  out.reserve(cp437_bytes.size());
  for (char c : cp437_bytes) append_utf8(out, glyph(static_cast<uint8_t>(c)));
  return out;
}

Utf8Char decode_utf8(std::string_view bytes) {
  using Status = Utf8Char::Status;
  if (bytes.empty()) return {Status::kIncomplete, 0, 0};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return {Status::kOk, lead, 1};
  size_t length;
  char32_t ch;
  char32_t min;
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07, min = 0x10000;
  } else {
    return {Status::kInvalid, 0, 1};
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Status::kIncomplete, 0, 0};
    const auto next = static_cast<uint8_t>(bytes[i]);
    // Only the lead is given up, so a caller can go on with the byte that broke the sequence: E2
    // 41 is one invalid byte, then 'A'.
    if ((next & 0xC0) != 0x80) return {Status::kInvalid, 0, 1};
    ch = (ch << 6) | (next & 0x3F);
  }
  // This needs the whole value, so it follows the loop. E0 80 AF gives 0x2F, below the three-byte
  // minimum of 0x800, and ED A0 80 gives the surrogate 0xD800.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    return {Status::kInvalid, 0, 1};
  }
  return {Status::kOk, ch, length};
}

}  // namespace zelmor::cp437

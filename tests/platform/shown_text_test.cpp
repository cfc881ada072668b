// What a stored name, description or line looks like on its way out: decoded
// as its character set says, every control made visible, nothing else
// changed.
#include "platform/console/shown_text.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

// A control shows as a caret and the byte with bit 0x40 flipped: 0x1B becomes ^[ and 0x7F becomes
// ^?. U+009B, a C1 control, gets M- before the form of 0x1B. In code page 437 the byte 0x1B is an
// arrow glyph instead, and a guess settles that for the whole text.
TEST(ShownText, ControlsBecomeVisibleAndNothingElseChanges) {
  const struct {
    const char* name;
    // A std::string, since one case holds a NUL and needs its explicit length of 6.
    std::string bytes;
    ShownCharset charset;
    ShownTabs tabs;
    std::string shown;
  } cases[] = {
      {"plain ascii", "notes.txt", ShownCharset::kUtf8, ShownTabs::kMapped, "notes.txt"},
      {"utf-8 kept", "caf\xC3\xA9", ShownCharset::kUtf8, ShownTabs::kMapped, "caf\xC3\xA9"},
      {"title escape", "\x1B]0;PWN\x07\x1B[2J", ShownCharset::kUtf8, ShownTabs::kMapped,
       "^[]0;PWN^G^[[2J"},
      {"nul, cr, del", std::string("a\0b\rc\x7F", 6), ShownCharset::kUtf8, ShownTabs::kMapped,
       "a^@b^Mc^?"},
      {"c1 csi",
       "x\xC2\x9B"
       "2J",
       ShownCharset::kUtf8, ShownTabs::kMapped, "xM-^[2J"},
      {"tab mapped", "a\tb", ShownCharset::kUtf8, ShownTabs::kMapped, "a^Ib"},
      {"tab kept", "a\tb", ShownCharset::kUtf8, ShownTabs::kKept, "a\tb"},
      {"no utf-8 byte", "caf\x82", ShownCharset::kUtf8, ShownTabs::kMapped, "caf\xC3\xA9"},
      {"cp437 glyphs", "\x1B\x01\x82", ShownCharset::kCp437, ShownTabs::kMapped,
       "\xE2\x86\x90\xE2\x98\xBA\xC3\xA9"},
      {"cp437 c1 bytes are letters", "\x9B", ShownCharset::kCp437, ShownTabs::kMapped, "\xC2\xA2"},
      {"guess utf-8", "\xC3\xA9\x1B", ShownCharset::kGuess, ShownTabs::kMapped, "\xC3\xA9^["},
      {"guess cp437", "\x82\x1B", ShownCharset::kGuess, ShownTabs::kMapped, "\xC3\xA9\xE2\x86\x90"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_text(c.bytes, c.charset, c.tabs), c.shown) << c.name;
  }
}

// Whatever the bytes, no control byte reaches the output.
TEST(ShownText, NoByteOfAnyTextIsAControl) {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // In the ascending run 0xC2 is followed by 0xC3, which forms no character, so encoded C1
  // controls have to be added by hand.
  all += "\xC2\x80\xC2\x9F\xC2\x85";
  for (const ShownCharset charset :
       {ShownCharset::kCp437, ShownCharset::kUtf8, ShownCharset::kGuess}) {
    // Tabs are left at the default, which must map them: a kept 0x09 would fail below.
    const std::string shown = shown_text(all, charset);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto byte = static_cast<unsigned char>(shown[i]);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << i;
      // Only the pair counts, as bytes 0x80 to 0x9F also occur inside harmless characters: the
      // corner ┐ is E2 94 90. The cent sign, C2 A2, passes.
      if (byte == 0xC2 && i + 1 < shown.size()) {
        const auto next = static_cast<unsigned char>(shown[i + 1]);
        EXPECT_FALSE(next >= 0x80 && next < 0xA0) << i;
      }
    }
  }
}

}  // namespace
}  // namespace zelmor

// What a stored name, description or line looks like on its way out: decoded
// as its character set says, every control and every hiding format
// character made visible, nothing else changed.
#include "platform/console/shown_text.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(ShownText, ControlsBecomeVisibleAndNothingElseChanges) {
  const struct {
    const char* name;
    std::string bytes;
    ShownCharset charset;
    ShownAs as;
    std::string shown;
  } cases[] = {
      {"plain ascii", "notes.txt", ShownCharset::kUtf8, ShownAs::kName, "notes.txt"},
      {"utf-8 kept", "caf\xC3\xA9", ShownCharset::kUtf8, ShownAs::kName, "caf\xC3\xA9"},
      {"title escape", "\x1B]0;PWN\x07\x1B[2J", ShownCharset::kUtf8, ShownAs::kName,
       "^[]0;PWN^G^[[2J"},
      {"nul, cr, del", std::string("a\0b\rc\x7F", 6), ShownCharset::kUtf8, ShownAs::kName,
       "a^@b^Mc^?"},
      {"c1 csi",
       "x\xC2\x9B"
       "2J",
       ShownCharset::kUtf8, ShownAs::kName, "xM-^[2J"},
      {"tab in a name", "a\tb", ShownCharset::kUtf8, ShownAs::kName, "a^Ib"},
      {"tab in a text line", "a\tb", ShownCharset::kUtf8, ShownAs::kTextLine, "a\tb"},
      {"no utf-8 byte", "caf\x82", ShownCharset::kUtf8, ShownAs::kName, "caf\xC3\xA9"},
      {"cp437 controls in caret notation", std::string("\x1B\x01\r\n\b\x7F\x82", 7),
       ShownCharset::kCp437, ShownAs::kName, "^[^A^M^J^H^?\xC3\xA9"},
      {"cp437 c1 bytes are letters", "\x9B", ShownCharset::kCp437, ShownAs::kName, "\xC2\xA2"},
      {"cp437 glyphs, every byte its own", std::string("\x1B\x01\r\x7F\x82\0", 6),
       ShownCharset::kCp437Glyphs, ShownAs::kName,
       "\xE2\x86\x90\xE2\x98\xBA\xE2\x99\xAA\xE2\x8C\x82\xC3\xA9 "},
      {"guess utf-8", "\xC3\xA9\x1B", ShownCharset::kGuess, ShownAs::kName, "\xC3\xA9^["},
      {"guess cp437", "\x82\x1B", ShownCharset::kGuess, ShownAs::kName, "\xC3\xA9^["},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_text(c.bytes, c.charset, c.as), c.shown) << c.name;
  }
}

// A right-to-left override makes "txt.exe" read as "exe.txt"; a zero-width
// space makes two names look alike. Names and messages spell out every
// such character; a line of text keeps the joiners and marks its words need.
TEST(ShownText, HidingFormatCharactersAreSpelledOut) {
  const struct {
    const char* name;
    std::string bytes;
    std::string as_name;
    std::string as_line;
  } cases[] = {
      {"override", "a\u202Etxt.exe", "a<U+202E>txt.exe", "a<U+202E>txt.exe"},
      {"embeddings and pop", "\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>",
       "<U+202A><U+202B><U+202C><U+202D>"},
      {"isolates", "\u2066\u2067\u2068\u2069", "<U+2066><U+2067><U+2068><U+2069>",
       "<U+2066><U+2067><U+2068><U+2069>"},
      {"zero-width space and byte order mark", "a\u200Bb\uFEFF", "a<U+200B>b<U+FEFF>",
       "a<U+200B>b<U+FEFF>"},
      {"joiners", "x\u200Cy\u200Dz", "x<U+200C>y<U+200D>z", "x\u200Cy\u200Dz"},
      {"direction marks", "x\u200Ey\u200F", "x<U+200E>y<U+200F>", "x\u200Ey\u200F"},
      {"neighbours stay", "\u2029\u2070\u202F\u200A", "\u2029\u2070\u202F\u200A",
       "\u2029\u2070\u202F\u200A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_text(c.bytes, ShownCharset::kUtf8, ShownAs::kName), c.as_name) << c.name;
    EXPECT_EQ(shown_text(c.bytes, ShownCharset::kGuess, ShownAs::kTextLine), c.as_line) << c.name;
  }
}

// Whatever the bytes, no control byte reaches the output, and shown text
// shown again is unchanged (a message quoting a shown name is shown once more).
TEST(ShownText, NoByteOfAnyTextIsAControl) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\xC2\x80\xC2\x9F\xC2\x85\xE2\x80\xAE\xEF\xBB\xBF";
  for (const ShownCharset charset : {ShownCharset::kCp437, ShownCharset::kCp437Glyphs,
                                     ShownCharset::kUtf8, ShownCharset::kGuess}) {
    const std::string shown = shown_text(all, charset);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto byte = static_cast<unsigned char>(shown[i]);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << i;
      if (byte == 0xC2 && i + 1 < shown.size()) {
        const auto next = static_cast<unsigned char>(shown[i + 1]);
        EXPECT_FALSE(next >= 0x80 && next < 0xA0) << i;
      }
    }
    EXPECT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(shown.find("\xEF\xBB\xBF"), std::string::npos);
    EXPECT_EQ(shown_text(shown, ShownCharset::kUtf8), shown);
  }
}

}  // namespace
}  // namespace zelmor

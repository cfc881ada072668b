// Code page 437 against Unicode: the table round-trips every byte, the
// screen glyphs of controls, the accepted variants, and UTF-8 at its edges.
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zelmor::cp437 {
namespace {

// Converts between single bytes and Unicode in both directions and checks that the two agree. The
// first test sends each byte through to_unicode and back through from_unicode, with a set to catch
// two bytes sharing a character. Later tests cover glyph, which differs from to_unicode where a
// byte has to show as a blank, and the characters from_unicode takes in addition or refuses. The
// UTF-8 tests pair append_utf8 with decode_utf8, whose result carries a status, a character and a
// length.
TEST(Cp437, EveryByteRoundTripsThroughItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t ch = to_unicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " shares its character";
    EXPECT_EQ(from_unicode(ch), b) << "byte " << b;
  }
}

TEST(Cp437, KnownCharactersAndGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t ch;
  };
  for (const Case c : {Case{0x01, U'☺'},
                       {0x0D, U'♪'},
                       {0x10, U'►'},
                       {0x1F, U'▼'},
                       {'A', U'A'},
                       {0x7F, U'⌂'},
                       {0x80, U'Ç'},
                       {0x82, U'é'},
                       {0xB3, U'│'},
                       {0xC9, U'╔'},
                       {0xDB, U'█'},
                       {0xE1, U'ß'},
                       {0xFE, U'■'}}) {
    EXPECT_EQ(to_unicode(c.byte), c.ch) << int(c.byte);
    EXPECT_EQ(glyph(c.byte), c.ch) << int(c.byte);
  }
  EXPECT_EQ(glyph(0x00), U' ');
  EXPECT_EQ(glyph(0xFF), U' ');
  // The no-break space stays distinct from 0x20 here, or 0xFF could not round-trip; only glyph
  // flattens it to a space.
  EXPECT_EQ(to_unicode(0xFF), U'\u00A0');
}

TEST(Cp437, ReverseAcceptsVariantsAndRejectsTheRest) {
  EXPECT_EQ(from_unicode(U'\u25B6'), 0x10);
  EXPECT_EQ(from_unicode(U'\u25C0'), 0x11);
  // 0xE1 converts to ß, so β is accepted on the way in only and comes back as ß.
  EXPECT_EQ(from_unicode(U'β'), 0xE1);
  EXPECT_EQ(from_unicode(U'∈'), 0xEE);
  EXPECT_EQ(from_unicode(U'∅'), 0xED);
  EXPECT_EQ(from_unicode(U'∑'), 0xE4);
  EXPECT_EQ(from_unicode(U'\u00A0'), 0xFF);
  EXPECT_FALSE(from_unicode(U'€'));
  EXPECT_FALSE(from_unicode(U'😀'));
  EXPECT_EQ(from_unicode_or_question(U'€'), '?');
}

TEST(Cp437, GlyphsToUtf8) {
  EXPECT_EQ(glyphs_to_utf8("a\x82\xC9\xCD\xBB\x01"), "aé╔═╗☺");
  EXPECT_EQ(glyphs_to_utf8(std::string("\x00\xFF", 2)), "  ");
}

TEST(Utf8, EncodeDecodeRoundTripAtLengthEdges) {
  // Values on both sides of each step in length: one byte up to 7F, two up to 7FF, three up to
  // FFFF, four up to 10FFFF.
  for (char32_t ch :
       {U'\x00', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, ch);
    const Utf8Char d = decode_utf8(s);
    EXPECT_EQ(d.status, Utf8Char::Status::kOk) << uint32_t(ch);
    EXPECT_EQ(d.ch, ch);
    EXPECT_EQ(d.length, s.size());
  }
  std::string bad;
  // A surrogate is no character of its own, so U+FFFD is written in its place.
  append_utf8(bad, 0xD800);
  EXPECT_EQ(bad, "\xEF\xBF\xBD");
}

TEST(Utf8, DecodeRejectsMalformedAndWaitsForCutOffForms) {
  using S = Utf8Char::Status;
  struct Case {
    std::string_view bytes;
    S status;
  };
  // The invalid forms include overlong ones (C0 AF), a surrogate (ED A0 80) and a value past
  // 10FFFF (F4 90 80 80). C3 alone may still be completed, but C3 41 cannot, as 41 is no
  // continuation byte.
  for (const Case c : {Case{"\x80", S::kInvalid},
                       {"\xC0\xAF", S::kInvalid},
                       {"\xE0\x80\xAF", S::kInvalid},
                       {"\xED\xA0\x80", S::kInvalid},
                       {"\xF4\x90\x80\x80", S::kInvalid},
                       {"\xF5", S::kInvalid},
                       {"\xC3", S::kIncomplete},
                       {"\xE2\x94", S::kIncomplete},
                       {"\xC3\x41", S::kInvalid}}) {
    const Utf8Char d = decode_utf8(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(std::string(c.bytes));
    if (c.status == S::kInvalid) {
      // Even a four-byte form counts as one bad byte, so a caller advancing by length resumes at
      // the very next one.
      EXPECT_EQ(d.length, 1u);
    }
  }
}

}  // namespace
}  // namespace zelmor::cp437

// The case-folding search: which bytes match a typed text in each encoding,
// and the search of a whole text block by block, forwards and backwards,
// with matches cut by a block's end.
#include "text/text_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/block_loader.h"
#include "text/memory_text_source.h"

namespace zelmor::test {
namespace {

std::span<const uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct FoldCase {
  const char* typed;  // code page 437 bytes
  TextEncoding encoding;
  const char* text;  // in the encoding
  std::optional<size_t> first;
};

class SearchPatternCases : public ::testing::TestWithParam<FoldCase> {};

TEST_P(SearchPatternCases, FindsTheFirstMatch) {
  const FoldCase& c = GetParam();
  const SearchPattern pattern(c.typed, c.encoding);
  EXPECT_EQ(pattern.find_in(span_of(c.text)), c.first) << c.typed << " in " << c.text;
}

constexpr TextEncoding k437 = TextEncoding::kCp437;
constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;

INSTANTIATE_TEST_SUITE_P(
    Folds, SearchPatternCases,
    ::testing::Values(FoldCase{"hello", k437, "say HeLLo", 4},
                      FoldCase{"HELLO", k437, "say hello", 4},
                      FoldCase{"hello", k437, "say hell", std::nullopt},
                      FoldCase{"\x82t\x82", k437, "L'\x90T\x90", 2},  // été / ÉTÉ
                      FoldCase{"\x9A"
                               "ber",
                               k437,
                               "\x81"
                               "ber",
                               0},                                  // Über / über
                      FoldCase{"\x82", k437, "e E", std::nullopt},  // é is not e
                      FoldCase{"\x87", k437, "\x80", 0},            // ç / Ç
                      FoldCase{"\xA4", k437, "\xA5", 0},            // ñ / Ñ
                      FoldCase{"\x82t\x82", kUtf8, "L'\xC3\x89T\xC3\x89",
                               2},                                // typed é, UTF-8 text É
                      FoldCase{"\x90", kUtf8, "caf\xC3\xA9", 3},  // typed É finds é
                      FoldCase{"\x82", kUtf8, "\xC3\xA8\xC3\xAA", std::nullopt},
                      FoldCase{"\x81", kUtf8, "\xC3\x9C", 0},  // ü / Ü
                      FoldCase{"abc", kUtf8,
                               "xx\xC3\xA4"
                               "ABC",
                               4},
                      FoldCase{"\xC4", kUtf8, "\xE2\x94\x82\xE2\x94\x80", 3},  // ─ is not │
                      FoldCase{"", k437, "abc", std::nullopt}));

TEST(SearchPatternFold, LatinExtendedALettersFoldToTheirSmallLetter) {
  const std::vector<std::pair<char32_t, char32_t>> pairs = {
      {0x100, 0x101}, {0x10C, 0x10D}, {0x141, 0x142}, {0x147, 0x148},
      {0x150, 0x151}, {0x160, 0x161}, {0x178, 0xFF},  {0x179, 0x17A},
      {0x17D, 0x17E}, {0xC0, 0xE0},   {0xDE, 0xFE},   {'Q', 'q'}};
  for (const auto& [capital, small] : pairs) {
    EXPECT_EQ(fold_unicode(capital), small) << std::hex << static_cast<uint32_t>(capital);
    EXPECT_EQ(fold_unicode(small), small) << std::hex << static_cast<uint32_t>(small);
  }
  EXPECT_EQ(fold_unicode(0xD7), 0xD7u);  // ×
  EXPECT_EQ(fold_unicode(0x138), 0x138u);
}

TEST(SearchPatternFold, UnicodeLettersOfATextMatchEachOtherAcrossCase) {
  // Š (C5 A0) and š (C5 A1) are not code page 437 letters, so they cannot be
  // typed; the pattern built from a UTF-8 text still folds them. Ÿ and ÿ
  // differ in their first byte.
  const SearchPattern y("\x98", kUtf8);  // typed ÿ
  EXPECT_EQ(y.find_in(span_of("ab\xC5\xB8")), 2u);
  EXPECT_EQ(y.find_in(span_of("ab\xC3\xB8")), std::nullopt);  // ø shares a byte
}

TEST(SearchPatternFold, LastMatchBeforeAPosition) {
  const SearchPattern p("ab", k437);
  const std::string text = "AB..ab..aB";
  EXPECT_EQ(p.find_last_in(span_of(text), text.size()), 8u);
  EXPECT_EQ(p.find_last_in(span_of(text), 8), 4u);
  EXPECT_EQ(p.find_last_in(span_of(text), 4), 0u);
  EXPECT_EQ(p.find_last_in(span_of(text), 0), std::nullopt);
}

// A text of filler with words put at chosen offsets.
class WholeTextSearch : public ::testing::Test {
 protected:
  void put(int64_t at, const std::string& word) {
    std::copy(word.begin(), word.end(), text.begin() + at);
  }
  std::optional<int64_t> next(const std::string& typed, int64_t from,
                              TextEncoding encoding = k437) {
    return search(typed, encoding,
                  [from](BlockLoader& blocks, const SearchPattern& pattern, int16_t& error) {
                    return find_next(blocks, pattern, from, error);
                  });
  }
  std::optional<int64_t> previous(const std::string& typed, int64_t before,
                                  TextEncoding encoding = k437) {
    return search(typed, encoding,
                  [before](BlockLoader& blocks, const SearchPattern& pattern, int16_t& error) {
                    return find_previous(blocks, pattern, before, error);
                  });
  }
  // One search of the whole text, which must read without a failure.
  template <typename Find>
  std::optional<int64_t> search(const std::string& typed, TextEncoding encoding, Find find) {
    MemoryTextSource source(text);
    BlockLoader blocks(source, buffer, static_cast<int32_t>(text.size()));
    EXPECT_EQ(blocks.open(), 0);
    int16_t error = -1;
    const auto hit = find(blocks, SearchPattern(typed, encoding), error);
    EXPECT_EQ(error, 0);
    return hit;
  }

  Bytes text = Bytes(3 * kBlockSize + 500, '.');
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBlockSize);
};

TEST_F(WholeTextSearch, ForwardsAndBackwardsAcrossBlocks) {
  put(10, "needle");
  put(kBlockSize + 7, "NEEDLE");
  put(3 * kBlockSize + 100, "Needle");
  EXPECT_EQ(next("needle", 0), 10);
  EXPECT_EQ(next("needle", 11), kBlockSize + 7);
  EXPECT_EQ(next("needle", kBlockSize + 8), 3 * kBlockSize + 100);
  EXPECT_EQ(next("needle", 3 * kBlockSize + 101), std::nullopt);
  EXPECT_EQ(previous("needle", static_cast<int64_t>(text.size())), 3 * kBlockSize + 100);
  EXPECT_EQ(previous("needle", 3 * kBlockSize + 100), kBlockSize + 7);
  EXPECT_EQ(previous("needle", kBlockSize + 7), 10);
  EXPECT_EQ(previous("needle", 10), std::nullopt);
}

TEST_F(WholeTextSearch, MatchCutByEveryPossiblePointOfABlockEnd) {
  const std::string word = "boundary";
  for (size_t cut = 1; cut < word.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::fill(text.begin(), text.end(), '.');
    const int64_t at = 2 * kBlockSize - static_cast<int64_t>(cut);
    put(at, "BOUNDARY");
    EXPECT_EQ(next(word, 0), at);
    EXPECT_EQ(next(word, at), at);
    EXPECT_EQ(next(word, at + 1), std::nullopt);
    EXPECT_EQ(previous(word, static_cast<int64_t>(text.size())), at);
    EXPECT_EQ(previous(word, at + 1), at);
    EXPECT_EQ(previous(word, at), std::nullopt);
  }
}

TEST_F(WholeTextSearch, Utf8CharacterOfAMatchCutByTheBlockEnd) {
  const int64_t at = kBlockSize - 2;
  put(at, "x\xC3\x89t\xC3\x89");  // xÉtÉ, the É cut between its two bytes
  EXPECT_EQ(next("X\x82T\x82", 0, kUtf8), at);
  EXPECT_EQ(previous("x\x82t\x82", static_cast<int64_t>(text.size()), kUtf8), at);
}

TEST_F(WholeTextSearch, OverlappingMatchesAreEachFound) {
  put(kBlockSize - 2, "aaaa");
  EXPECT_EQ(next("aa", 0), kBlockSize - 2);
  EXPECT_EQ(next("aa", kBlockSize - 1), kBlockSize - 1);
  EXPECT_EQ(next("aa", kBlockSize), kBlockSize);
  EXPECT_EQ(next("aa", kBlockSize + 1), std::nullopt);
  EXPECT_EQ(previous("aa", kBlockSize), kBlockSize - 1);
}

TEST_F(WholeTextSearch, SearchUpToALimit) {
  put(kBlockSize + 5, "pin");
  MemoryTextSource source(text);
  BlockLoader blocks(source, buffer, static_cast<int32_t>(text.size()));
  ASSERT_EQ(blocks.open(), 0);
  int16_t error = -1;
  EXPECT_EQ(find_next(blocks, SearchPattern("pin", k437), 0, error, kBlockSize + 5), std::nullopt);
  EXPECT_EQ(find_next(blocks, SearchPattern("pin", k437), 0, error, kBlockSize + 6),
            kBlockSize + 5);
  EXPECT_EQ(error, 0);
}

TEST_F(WholeTextSearch, ShortReadIsADiskReadError) {
  MemoryTextSource source(Bytes(kBlockSize + 10, '.'));
  BlockLoader blocks(source, buffer, 2 * kBlockSize);  // the record promises more
  ASSERT_EQ(blocks.open(), 0);
  int16_t error = 0;
  EXPECT_EQ(find_next(blocks, SearchPattern("x", k437), 0, error), std::nullopt);
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace zelmor::test

namespace zelmor::test {
namespace {

// The search reads the text as the reader shows it: struck-over pairs as
// the letter shown, a letter and its accent mark as the composed letter,
// every script's case folded. `typed` is given as Unicode (as --grep takes
// it); `first` and `length` are the match's bytes in the text.
struct ShownCase {
  const char* name;
  const char32_t* typed;
  TextEncoding encoding;
  const char* text;
  std::optional<size_t> first;
  size_t length;
};

class ShownTextCases : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextCases, MatchesWhatIsShown) {
  const ShownCase& c = GetParam();
  const SearchPattern pattern(std::u32string_view(c.typed), c.encoding);
  size_t length = 0;
  const std::string text(c.text);
  EXPECT_EQ(pattern.find_in(span_of(text), 0, &length), c.first);
  if (c.first) {
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(pattern.find_last_in(span_of(text), text.size(), &length), c.first);
    EXPECT_LE(length, pattern.reach());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shown, ShownTextCases,
    ::testing::Values(
        // Overstrike: bold (X BS X) and underline (_ BS X), in each encoding.
        ShownCase{"Bold", U"description", k437, "D\bDE\bES\bSC\bCR\bRI\bIP\bPT\bTI\bIO\bON\bN", 0,
                  33},
        ShownCase{"Underlined", U"file", kUtf8, "a _\bf_\bi_\bl_\be b", 2, 12},
        ShownCase{"BoldThenUnderlined", U"ab", k437, "_\ba\bab\bb", 0, 8},
        ShownCase{"NotStruckOver", U"ab", k437, "a\bxb", std::nullopt, 0},
        ShownCase{"BoldUtf8Letter", U"é", kUtf8, "x\xC3\xA9\b\xC3\xA9y", 1, 5},
        ShownCase{"BoldLatin1", U"É", TextEncoding::kLatin1, "\xE9\b\xE9", 0, 3},
        // Decomposed accents match the precomposed letter, both ways.
        ShownCase{"DecomposedText", U"été", kUtf8, "l'e\xCC\x81te\xCC\x81", 2, 7},
        ShownCase{"DecomposedCapital", U"ÉTÉ", kUtf8, "e\xCC\x81te\xCC\x81", 0, 7},
        ShownCase{"DecomposedPattern", U"e\u0301t\u00e9", kUtf8, "\xC3\xA9t\xC3\xA9", 0, 5},
        ShownCase{"AccentIsNotTheBareLetter", U"ete", kUtf8, "e\xCC\x81te\xCC\x81", std::nullopt,
                  0},
        ShownCase{"BareLetterMissesTheAccented", U"e", kUtf8, "e\xCC\x81", std::nullopt, 0},
        // Greek and Cyrillic, two-byte letters: found byte-wise, case folded.
        ShownCase{"GreekCapitals", U"σοφία", kUtf8, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", 0,
                  10},
        ShownCase{"GreekFinalSigma", U"ΛΌΓΟΣ", kUtf8, "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", 0,
                  10},
        ShownCase{"Cyrillic", U"МИР", kUtf8, "\xD0\xBC\xD0\xB8\xD1\x80", 0, 6},
        ShownCase{"CyrillicWithAccent", U"мир", kUtf8, "\xD0\xBC\xD0\xB8\xCC\x81\xD1\x80",
                  std::nullopt, 0},
        // A joiner stays in the text: the joined sequence is found as written.
        ShownCase{"Joiner", U"\U0001F468\u200D\U0001F469", kUtf8,
                  "x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1, 11}),
    [](const ::testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

// Read as shown across a block's end: the struck-over word and the
// decomposed accent are cut at every point.
TEST_F(WholeTextSearch, ShownMatchCutByEveryPointOfABlockEnd) {
  struct Word {
    std::string bytes;
    std::string typed;  // code page 437
    TextEncoding encoding;
  };
  const Word words[] = {{"N\bNA\bAM\bME\bE", "name", k437},
                        {"e\xCC\x81t\xC3\xA9", "\x90t\x82", kUtf8}};
  for (const Word& w : words) {
    for (size_t cut = 1; cut < w.bytes.size(); ++cut) {
      SCOPED_TRACE(w.typed + " cut " + std::to_string(cut));
      std::fill(text.begin(), text.end(), '.');
      const int64_t at = 2 * kBlockSize - static_cast<int64_t>(cut);
      put(at, w.bytes);
      EXPECT_EQ(next(w.typed, 0, w.encoding), at);
      // A search that begins exactly at a block's start cannot see the cell
      // the block before left open: from there on only.
      if (at + 1 != 2 * kBlockSize) {
        EXPECT_EQ(next(w.typed, at + 1, w.encoding), std::nullopt);
      }
      EXPECT_EQ(previous(w.typed, at + 1, w.encoding), at);
    }
  }
}

}  // namespace
}  // namespace zelmor::test

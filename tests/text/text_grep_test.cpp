// Matching lines of a whole stored text, as `grep -n` numbers them: lines
// cut by a block's end, a last line without a line feed, both encodings
// from a pattern given as Unicode (the way a command-line argument comes);
// lines longer than the bound, searched to their end and handed over cut.
#include "text/text_grep.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "text/block_loader.h"
#include "text/memory_text_source.h"
#include "text/text_search.h"

namespace zelmor::test {
namespace {

using Lines = std::vector<std::pair<int64_t, std::string>>;

struct HandedOver {
  int64_t number;
  std::string bytes;
  int64_t length;
  friend bool operator==(const HandedOver&, const HandedOver&) = default;
};

std::vector<HandedOver> grep_lines(const Bytes& text, const std::string& utf8_pattern,
                                   int64_t* count = nullptr) {
  MemoryTextSource source(text);
  std::vector<uint8_t> buffer(kBlockSize);
  std::vector<HandedOver> lines;
  const GrepResult result =
      grep_text(source, static_cast<int32_t>(text.size()), buffer,
                SearchPattern::utf8_characters(utf8_pattern), [&](const GrepLine& line) {
                  lines.push_back({line.number, std::string(line.bytes.begin(), line.bytes.end()),
                                   line.length});
                });
  EXPECT_EQ(result.dos_error, 0);
  if (count != nullptr) *count = result.lines;
  return lines;
}

// Lines under the bound, which come whole.
Lines grep(const Bytes& text, const std::string& utf8_pattern, int64_t* count = nullptr) {
  Lines lines;
  for (const HandedOver& line : grep_lines(text, utf8_pattern, count)) {
    EXPECT_EQ(line.length, static_cast<int64_t>(line.bytes.size()));
    lines.emplace_back(line.number, line.bytes);
  }
  return lines;
}

TEST(TextGrep, NumbersLinesAsGrepDoes) {
  const Bytes text = text_bytes("alpha\r\nBeta one\r\n\r\ngamma\nbeta two");
  int64_t count = 0;
  EXPECT_EQ(grep(text, "BETA", &count), (Lines{{2, "Beta one\r"}, {5, "beta two"}}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(grep(text, "delta"), Lines{});
}

TEST(TextGrep, LinesCutByBlockEndsAreWhole) {
  std::string s;
  int n = 0;
  while (s.size() < 2 * kBlockSize + 100) s += "line " + std::to_string(++n) + " of text\n";
  // A long line across the first block's end, holding the word across it.
  const size_t at = kBlockSize - 2;
  const size_t line_start = s.rfind('\n', at - 10) + 1;
  const size_t line_end = s.find('\n', at + 10);
  s.replace(line_start, line_end - line_start,
            std::string(at - line_start, 'x') + "WORD" + std::string(line_end - at - 4, 'y'));
  const int64_t expected_line =
      static_cast<int64_t>(std::count(s.begin(), s.begin() + static_cast<ptrdiff_t>(at), '\n')) + 1;
  const Lines lines = grep(text_bytes(s), "word");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, expected_line);
  EXPECT_EQ(lines[0].second, s.substr(line_start, line_end - line_start));
  EXPECT_EQ(grep(text_bytes(s), "line " + std::to_string(n) + " ").size(), 1u);  // the last line
}

// Runs of empty lines far longer than a byte-wide counter holds, inside a
// block and across its end, are counted whole.
TEST(TextGrep, CountsLongRunsOfEmptyLines) {
  const std::string s = std::string(5000, '\n') + "needle\n" + std::string(70000, '\n') + "needle";
  EXPECT_EQ(grep(text_bytes(s), "needle"), (Lines{{5001, "needle"}, {75002, "needle"}}));
}

// The block-wide search finds the lines a search of each line alone finds:
// random texts of short and very long lines (one longer than a block),
// patterns that match often, rarely, across case, or hold a line feed.
TEST(TextGrep, FindsTheLinesALineByLineSearchFinds) {
  std::mt19937 random(7);
  for (const std::string pattern : {"ab", "Q", "xyz", "b\nA", "aaaa"}) {
    for (int round = 0; round < 3; ++round) {
      std::string s;
      while (s.size() < 2 * kBlockSize + 5000) {
        const size_t length = random() % 10 == 0 ? random() % (kBlockSize + 2000) : random() % 90;
        for (size_t i = 0; i < length; ++i) s += "abqxyzAB QZ"[random() % 11];
        s += random() % 2 ? "\r\n" : "\n";
      }
      if (round == 1) s.pop_back();  // the last line without its line feed
      const SearchPattern each(SearchPattern::utf8_characters(pattern), TextEncoding::kCp437);
      Lines expected;
      int64_t n = 0;
      for (size_t start = 0; start <= s.size();) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        const std::string line = s.substr(start, end - start);
        ++n;
        if (each.find_in({reinterpret_cast<const uint8_t*>(line.data()), line.size()})) {
          expected.emplace_back(n, line);
        }
        start = end + 1;
        if (start == s.size()) break;
      }
      EXPECT_EQ(grep(text_bytes(s), pattern), expected) << pattern << " round " << round;
    }
  }
}

TEST(TextGrep, PatternFromUnicodeInBothEncodings) {
  // Code page 437: É is 0x90, é 0x82. UTF-8: the text's own bytes.
  EXPECT_EQ(grep(text_bytes("x\n\x90t\x90\n"), "\xC3\xA9t\xC3\xA9"), (Lines{{2, "\x90t\x90"}}));
  EXPECT_EQ(grep(text_bytes("\xC5\x98"
                            "ek\n\xC3\xA9t\xC3\xA9\n"),
                 "\xC5\x99"
                 "EK"),
            (Lines{{1,
                    "\xC5\x98"
                    "ek"}}));
  // ř has no code page 437 byte: it cannot match in such a text.
  EXPECT_EQ(grep(text_bytes("r?ek\n"),
                 "\xC5\x99"
                 "ek"),
            Lines{});
}

// A line longer than the bound holds the pattern anywhere: in the bytes
// kept, across their end, across a block's end far beyond them, at its very
// end, struck over across a block's end; it comes as its first
// kMostLineBytes bytes and its whole length. The lines around it are
// numbered and found as ever.
TEST(TextGrep, LinesPastTheBoundAreSearchedToTheirEndAndHandedOverCut) {
  const size_t length = 3 * kBlockSize + 777;
  const std::vector<std::pair<const char*, size_t>> places = {
      {"in the bytes kept", 100},
      {"across their end", kMostLineBytes - 3},
      {"across a block's end", 2 * kBlockSize - 2},
      {"at the line's end", length - 6},
  };
  for (const auto& [where, at] : places) {
    SCOPED_TRACE(where);
    std::string line(length, 'x');
    line.replace(at, 6, "NEEDLE");
    const std::string text = "first needle\n" + line + "\r\nlast needle";
    const auto lines = grep_lines(text_bytes(text), "needle");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (HandedOver{1, "first needle", 12}));
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].bytes, line.substr(0, kMostLineBytes));
    EXPECT_EQ(lines[1].length, static_cast<int64_t>(length + 1));  // its carriage return too
    EXPECT_EQ(lines[2], (HandedOver{3, "last needle", 11}));
  }
  std::string struck(length, 'y');
  const size_t at = 2 * kBlockSize - 1;  // the first N's byte 8 ends the second block
  struck.replace(at - 1, 6, "N\bNE\bE");
  EXPECT_EQ(grep_lines(text_bytes(struck), "ne").size(), 1u);
  EXPECT_EQ(grep_lines(text_bytes(std::string(length, 'z')), "needle").size(), 0u);
}

}  // namespace
}  // namespace zelmor::test

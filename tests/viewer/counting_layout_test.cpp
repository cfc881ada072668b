// The counting layout (no screen: runs of one-cell bytes stepped over in
// bulk, line ends, tabs and whole letters on a short path) finds exactly the
// page starts of the drawing layout (every byte rendered), on every page:
// over texts built from the pieces the byte-rule, UTF-8 and overstrike
// tables check, the fuzz seeds' texts, and random bytes, in all three
// encodings, long enough to cross block boundaries at many places. The scan
// for one-cell runs is checked on its own against each encoding's set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/layout_pages.h"
#include "viewer/one_cell_run.h"

namespace zelmor::test {
namespace {

// Pieces of text each rule turns on: line ends of every kind, 255 and the
// control bytes, tabs, rows of exactly 80, struck-over pairs, UTF-8 letters
// of every length and width, cut and invalid sequences, combining marks.
const std::vector<std::string>& rule_pieces() {
  static const std::vector<std::string> pieces = {
      "\r\n", "\n", "\r", "\n\r", "\r\r\n", "\xff", "\r\xff", "\x1c\x1d\x1e\x1f",
      std::string("\x00\x01\x07\x0b\x0c\x0e\x1b", 7), "\t", "ab\t", "12345678\t",
      std::string(74, 'x') + "\t", std::string(80, 'y'), std::string(79, 'z'), std::string(81, 'w'),
      std::string(160, 'v'), "N\bN", "_\bu", "X\bX\bX", "a\bb", "\b", "x \by", "\x82\b\x82",
      "\xC3\xA9", "\xC5\x99", "\xE2\x94\x80", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "e\xCC\x81",
      "\xC2\x85", "\xEF\xBB\xBF", "\xE2\x82", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xC4\xC4",
      "\xE2\x80\x8D", "\xEF\xB8\x8F", " ", "plain words here ", "abc\r\ndef\r\n", "line\n",
      "caf\x82 \xc4\xc4 N\bN_\bx\r\n",
      "x\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n",
      "\xe6\xbc\xa2\xff\xc3(\t\b\b",
      // Tabs at the row's end and past it, a full row before a line end or
      // a tab, a wide letter at column 80, marks with nothing under them,
      // an overstrike of the overflow character.
      std::string(80, 't') + "\t", std::string(79, 't') + "\t\t", std::string(80, 'r') + "\r\n",
      std::string(80, 'n') + "\n\n", std::string(79, 'k') + "\xE6\xBC\xA2",
      std::string(78, 'k') + "\xE6\xBC\xA2\xE6\xBC\xA2", "\n\xCC\x81\xCC\x81",
      std::string(81, 'o') + "\bo", "\r\r", "\r\x1c\n",
      // Bytes from 0x80 up that are one cell in code page 437 and Latin-1:
      // Windows-1252 letters, its unassigned bytes (controls), Latin-1
      // letters, each also struck over.
      "\x80\x81\x8d\x8f\x90\x9d\x9f", "\xa0\xad\xe9\xfe", "\xe9\b\xe9", "\x80\b\x80", "\x81\bx",
      "_\b\xe9",
      // Wide letters struck over: once or twice, over one underscore or two,
      // at the row's end and past it, and the forms left incomplete.
      "_\b\xE6\xBC\xA2", "__\b\b\xE6\xBC\xA2", "\xE6\xBC\xA2\b\b\xE6\xBC\xA2", "\xE6\xBC\xA2\bx",
      "__\b\bx", "_\b\b\xE6\xBC\xA2", "_\xCC\x81_\b\b\xE6\xBC\xA2",
      std::string(79, 'k') + "_\b\xE6\xBC\xA2", std::string(80, 'k') + "_\b\xE6\xBC\xA2",
      std::string(79, 'k') + "__\b\b\xE6\xBC\xA2", std::string(78, 'k') + "__\b\b\xE6\xBC\xA2",
      std::string(80, 'k') + "__\b\b\xE6\xBC\xA2"};
  return pieces;
}

std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

// Pieces chosen at random, with plain words between them, up to `size`.
std::vector<uint8_t> text_of_pieces(std::mt19937& random, size_t size) {
  const auto& pieces = rule_pieces();
  std::string text;
  while (text.size() < size) {
    text += pieces[random() % pieces.size()];
    text += std::string(random() % 90, static_cast<char>('a' + random() % 26));
  }
  text.resize(size);
  return bytes_of(text);
}

// Bytes of every value, plain ones most often, so runs of every length meet
// every other byte.
std::vector<uint8_t> random_bytes(std::mt19937& random, size_t size) {
  std::vector<uint8_t> text(size);
  for (uint8_t& b : text) {
    const uint32_t r = random();
    b = r % 4 == 0 ? static_cast<uint8_t>(r >> 8) : static_cast<uint8_t>(0x20 + (r >> 8) % 95);
  }
  return text;
}

void expect_same_pages(const std::vector<uint8_t>& text, const std::string& what) {
  for (const TextEncoding encoding :
       {TextEncoding::kCp437, TextEncoding::kUtf8, TextEncoding::kLatin1}) {
    const std::vector<PageStart> drawn = layout_pages(text, encoding, Layout::kDrawing);
    const std::vector<PageStart> counted = layout_pages(text, encoding, Layout::kCounting);
    ASSERT_FALSE(drawn.empty());
    ASSERT_EQ(drawn.size(), counted.size()) << what << ", encoding " << int(encoding);
    for (size_t p = 0; p < drawn.size(); ++p) {
      ASSERT_EQ(drawn[p], counted[p])
          << what << ", encoding " << int(encoding) << ", page " << p + 1 << ": block "
          << drawn[p].block << " position " << drawn[p].position << " column "
          << int(drawn[p].column) << " drawn; counted block " << counted[p].block << " position "
          << counted[p].position << " column " << int(counted[p].column);
    }
  }
}

TEST(CountingLayout, EveryRulePieceAloneMatchesTheDrawingLayout) {
  for (const std::string& piece : rule_pieces()) {
    std::string text;
    while (text.size() < 5000) text += piece + "text between ";
    expect_same_pages(bytes_of(text), "piece " + ::testing::PrintToString(piece));
  }
}

TEST(CountingLayout, TextsOfRulePiecesAcrossBlocksMatchTheDrawingLayout) {
  std::mt19937 random(24);
  for (int i = 0; i < 12; ++i) {
    expect_same_pages(text_of_pieces(random, 130000 + random() % 5000),
                      "text of pieces " + std::to_string(i));
  }
}

TEST(CountingLayout, RandomBytesMatchTheDrawingLayout) {
  std::mt19937 random(2024);
  for (int i = 0; i < 12; ++i) {
    expect_same_pages(random_bytes(random, 70000 + random() % 60000),
                      "random text " + std::to_string(i));
  }
}

// Long plain rows meet the row's end and the block's end at every column.
TEST(CountingLayout, PlainRowsOfEveryLengthMatchTheDrawingLayout) {
  std::string text;
  for (size_t length = 0; text.size() < 125000; length = (length + 7) % 250) {
    text += std::string(length, 'p') + (length % 3 == 0 ? "\r\n" : "\n");
  }
  expect_same_pages(bytes_of(text), "plain rows");
}

// Rows of every length of bytes from the whole one-cell set of some encoding
// (letters from 0x80 up among them, which another encoding reads as
// sequences or controls), broken by each kind of line end and by tabs.
TEST(CountingLayout, RowsOfOneCellBytesOfEveryLengthMatchTheDrawingLayout) {
  std::mt19937 random(80);
  const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\t", "\r\r\n", "\n\r"};
  std::vector<uint8_t> text;
  for (size_t length = 0; text.size() < 190000; length = (length + 5) % 260) {
    for (size_t i = 0; i < length; ++i)
      text.push_back(static_cast<uint8_t>(0x20 + random() % 0xDF));
    const std::string& end = ends[random() % ends.size()];
    text.insert(text.end(), end.begin(), end.end());
  }
  expect_same_pages(text, "rows of one-cell bytes");
}

// Rows of UTF-8 letters of every length and width among plain ones, so that
// letters and wide letters meet the row's end and the block's end.
TEST(CountingLayout, RowsOfUtf8LettersMatchTheDrawingLayout) {
  const std::vector<std::string> letters = {
      "\xC3\xA9", "\xE2\x94\x80", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "\xCC\x81", "\xC2\x85", "q"};
  std::mt19937 random(8);
  std::string text;
  while (text.size() < 130000) {
    const size_t length = random() % 120;
    for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
    text += random() % 2 == 0 ? "\r\n" : "\n";
  }
  expect_same_pages(bytes_of(text), "rows of UTF-8 letters");
}

// Each encoding's set, byte by byte; the byte rules' side of it (that each
// byte of the set takes one cell and nothing else) is what the layouts'
// agreement above shows.
struct OneCellSet {
  TextEncoding encoding;
  std::vector<std::pair<int, int>> ranges;  // first, last
};

const std::vector<OneCellSet>& one_cell_sets() {
  static const std::vector<OneCellSet> sets = {
      {TextEncoding::kCp437, {{0x20, 0xFE}}},
      {TextEncoding::kUtf8, {{0x20, 0x7F}}},
      {TextEncoding::kLatin1, {{0x20, 0x7F}, {0xA0, 0xFF}}},
  };
  return sets;
}

bool in_one_cell_set(const OneCellSet& set, int b) {
  return std::any_of(set.ranges.begin(), set.ranges.end(),
                     [&](const auto& range) { return b >= range.first && b <= range.second; });
}

size_t run_length(TextEncoding encoding, const std::vector<uint8_t>& bytes, size_t from,
                  size_t limit) {
  switch (encoding) {
    case TextEncoding::kCp437:
      return one_cell::run_length<TextEncoding::kCp437>(bytes, from, limit);
    case TextEncoding::kUtf8:
      return one_cell::run_length<TextEncoding::kUtf8>(bytes, from, limit);
    case TextEncoding::kLatin1:
      break;
  }
  return one_cell::run_length<TextEncoding::kLatin1>(bytes, from, limit);
}

// Every byte value at every place of a run that crosses a step of sixteen,
// with limits before, at and after it, from several starts, and runs that end
// with the span itself (fewer than sixteen bytes left to read).
TEST(OneCellRun, StopsAtTheFirstByteOutsideTheEncodingsSet) {
  for (const OneCellSet& set : one_cell_sets()) {
    const auto encoding = static_cast<int>(set.encoding);
    for (int stop = 0; stop < 256; ++stop) {
      const bool outside = !in_one_cell_set(set, stop);
      for (size_t at = 0; at < 40; ++at) {
        std::vector<uint8_t> bytes(48, '~');
        bytes[0] = ' ';
        bytes[at] = static_cast<uint8_t>(stop);
        const size_t whole = outside ? at : bytes.size();
        ASSERT_EQ(run_length(set.encoding, bytes, 0, bytes.size()), whole)
            << "encoding " << encoding << ", byte " << stop << " at " << at;
        ASSERT_EQ(run_length(set.encoding, bytes, 0, at / 2), at / 2) << "limit before the byte";
        ASSERT_EQ(run_length(set.encoding, bytes, 0, at + 1), outside ? at : at + 1)
            << "limit just after the byte";
        if (at > 3) {
          ASSERT_EQ(run_length(set.encoding, bytes, 3, 45), whole - 3) << "run from 3";
        }
        // The span ends three bytes after the byte: the last look at it has
        // fewer than sixteen bytes left.
        const size_t from = at > 5 ? at - 5 : 0;
        const std::vector<uint8_t> tail(bytes.begin(), bytes.begin() + static_cast<long>(at + 3));
        ASSERT_EQ(run_length(set.encoding, tail, from, tail.size() - from),
                  (outside ? at : tail.size()) - from)
            << "run to the span's end, byte " << stop << " at " << at;
      }
    }
    const std::vector<uint8_t> plain(5, 'x');
    EXPECT_EQ(run_length(set.encoding, plain, 1, 4), 4u) << "a span shorter than a step";
    EXPECT_EQ(run_length(set.encoding, plain, 2, 0), 0u) << "nothing to look at";
  }
}

}  // namespace
}  // namespace zelmor::test

// The counting layout (no screen: plain ASCII stepped over in bulk) finds
// exactly the page starts of the drawing layout (every byte rendered), on
// every page: over texts built from the pieces the byte-rule, UTF-8 and
// overstrike tables check, the fuzz seeds' texts, and random bytes, in both
// encodings, long enough to cross block boundaries at many places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/layout_pages.h"

namespace zelmor::test {
namespace {

// Pieces of text each rule turns on: line ends of every kind, 255 and the
// control bytes, tabs, rows of exactly 80, struck-over pairs, UTF-8 letters
// of every length and width, cut and invalid sequences, combining marks.
const std::vector<std::string>& rule_pieces() {
  static const std::vector<std::string> pieces = {
      "\r\n",
      "\n",
      "\r",
      "\n\r",
      "\r\r\n",
      "\xff",
      "\r\xff",
      "\x1c\x1d\x1e\x1f",
      std::string("\x00\x01\x07\x0b\x0c\x0e\x1b", 7),
      "\t",
      "ab\t",
      "12345678\t",
      std::string(74, 'x') + "\t",
      std::string(80, 'y'),
      std::string(79, 'z'),
      std::string(81, 'w'),
      std::string(160, 'v'),
      "N\bN",
      "_\bu",
      "X\bX\bX",
      "a\bb",
      "\b",
      "x \by",
      "\x82\b\x82",
      "\xC3\xA9",
      "\xC5\x99",
      "\xE2\x94\x80",
      "\xE6\xBC\xA2",
      "\xF0\x9F\x98\x80",
      "e\xCC\x81",
      "\xC2\x85",
      "\xEF\xBB\xBF",
      "\xE2\x82",
      "\xC3",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xC4\xC4",
      "\xE2\x80\x8D",
      "\xEF\xB8\x8F",
      " ",
      "plain words here ",
      "abc\r\ndef\r\n",
      "line\n",
      "caf\x82 \xc4\xc4 N\bN_\bx\r\n",
      "x\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n",
      "\xe6\xbc\xa2\xff\xc3(\t\b\b"};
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
  for (const TextEncoding encoding : {TextEncoding::kCp437, TextEncoding::kUtf8}) {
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

}  // namespace
}  // namespace zelmor::test

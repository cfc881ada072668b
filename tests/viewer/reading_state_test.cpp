// What a viewing keeps of a text besides its colours and mark: the encoding
// chosen with F3, shown from the first page on and before the silent run to
// the marked page lays out the pages, and the first byte of the page it was
// left on.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace {

// Lines of 50 "é" after their number: one row each in UTF-8, two in code
// page 437, so the two encodings begin page 2 at different lines.
Bytes wide_in_cp437(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    text += (n < 10 ? "0" : "") + std::to_string(n) + " ";
    for (int i = 0; i < 50; ++i) text += "\xC3\xA9";
    text += "\r\n";
  }
  return text_bytes(text);
}

TEST_F(ViewerTest, AChosenEncodingLaysOutThePagesTheSilentRunReaches) {
  store(wide_in_cp437(60));
  marked_page = 2;
  term.type({kAltX});
  view();
  EXPECT_EQ(page_rows(0).front().substr(0, 3), "23 ") << "the guess: UTF-8";
  EXPECT_EQ(kept_encoding, std::nullopt);

  chosen_encoding = TextEncoding::kCp437;
  term.type({kAltX});
  view();
  EXPECT_EQ(page_rows(1).front().substr(0, 3), "12 ") << "the choice: code page 437";
  EXPECT_EQ(screen_text(shot(1), 2, 1, 33), "code page 437   F3= Latin-1      ");
  EXPECT_EQ(kept_encoding, TextEncoding::kCp437) << "kept while it is not the guess";
}

TEST_F(ViewerTest, TheEncodingLeftInIsKeptUnlessItIsTheGuess) {
  const struct {
    std::vector<keys::KeyEvent> keys;
    std::optional<TextEncoding> kept;
  } cases[] = {
      {{kF3}, TextEncoding::kLatin1},
      {{kF3, kF3}, TextEncoding::kUtf8},
      {{kF3, kF3, kF3}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    store(text_bytes("caf\x82\r\n"));  // no UTF-8: the guess is code page 437
    for (const keys::KeyEvent key : c.keys) term.type({key});
    term.type({kAltX});
    view();
    EXPECT_EQ(kept_encoding, c.kept) << c.keys.size();
  }
}

TEST_F(ViewerTest, TheResultSaysWhereThePageLeftOnBegins) {
  std::string text;
  for (int n = 0; n < 100; ++n) text += std::to_string(10000 + n) + "\r\n";  // 7 bytes a line
  store(text_bytes(text));
  term.type({kPgDn, kPgDn, kAltX});
  view();
  EXPECT_EQ(page_rows(2).front(), "10044");
  ASSERT_GT(left_at, 0);
  const size_t at = text.find_first_not_of("\r\n", static_cast<size_t>(left_at));
  EXPECT_EQ(text.substr(at, 5), "10044");
  EXPECT_LE(at - static_cast<size_t>(left_at), 2u);
  term.type({kAltX});
  view();
  EXPECT_EQ(left_at, 0);
}

}  // namespace
}  // namespace zelmor::test

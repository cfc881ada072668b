// Pages reached through starts the page table kept (a second End, a page
// number typed again, a match on a page seen before) show exactly what the
// same page showed when it was first found by paging through the text,
// including pages whose first row starts past column 1; a change of
// encoding forgets the starts laid out in the other one; and such a page is
// reached without laying out the pages before it again, which the bytes
// read from the text show.
#include "viewer_fixture.h"

namespace zelmor::test {
namespace known_pages_test {
namespace {

constexpr keys::KeyEvent kHome = keys::extended(keys::kHome);
constexpr keys::KeyEvent kEnd = keys::extended(keys::kEnd);
constexpr keys::KeyEvent kEnter = keys::kEnter;

// Rows of varied length that wrap, tabs at row ends and UTF-8 letters, so
// that pages start at columns 1..8 and lay out differently in each
// encoding; about 25 pages, across a block boundary.
Bytes wrapped_text() {
  std::string s;
  for (int i = 0; s.size() < 75000; ++i) {
    s += std::string(static_cast<size_t>(40 + (i * 37) % 130), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) s += "\t";
    if (i % 4 == 0) s += "\xC3\xA9\xE6\xBC\xA2";
    if (i % 5 != 0) s += "\r\n";
    if (i % 50 == 7) s += "needle";
  }
  return text_bytes(s);
}

class KnownPages : public ViewerTest {
 protected:
  void SetUp() override { store(wrapped_text()); }

  // The screen of the page the keys end on.
  ScreenType screen_after(const std::vector<keys::KeyEvent>& keys) {
    for (const keys::KeyEvent key : keys) term.type({key});
    view();
    EXPECT_EQ(dos_error, 0);
    return term.screens.back();
  }

  void expect_same_page(const std::vector<keys::KeyEvent>& found,
                        const std::vector<keys::KeyEvent>& known) {
    const ScreenType first = screen_after(found);
    const ScreenType again = screen_after(known);
    EXPECT_EQ(text_chars(again), text_chars(first));
    EXPECT_EQ(page_label(again), page_label(first));
  }
};

TEST_F(KnownPages, SecondEndShowsTheLastPageAsTheFirstDid) {
  expect_same_page({kEnd}, {kEnd, kHome, kEnd});
  EXPECT_NE(page_label(term.screens.back()), "Page  1");
}

TEST_F(KnownPages, TypedPageNumbersShowThePagesAsPagingDid) {
  for (const keys::KeyEvent digit : {'7', '9'}) {
    expect_same_page({':', '1', digit, kEnter}, {kEnd, kHome, ':', '1', digit, kEnter});
    expect_same_page({':', '1', digit, kEnter},
                     {':', '2', '2', kEnter, kHome, ':', '1', digit, kEnter});
  }
}

TEST_F(KnownPages, PageNumberBeyondTheKnownPagesGoesOnFromTheLastKnown) {
  expect_same_page({':', '2', '0', kEnter}, {':', '9', kEnter, kHome, ':', '2', '0', kEnter});
}

TEST_F(KnownPages, SearchLandsOnAKnownPageAsOnAFoundOne) {
  std::vector<keys::KeyEvent> search{'/'};
  for (const char c : std::string("needle")) search.push_back(static_cast<uint8_t>(c));
  search.push_back(kEnter);
  std::vector<keys::KeyEvent> found = search;
  found.insert(found.end(), {'n', 'n'});
  std::vector<keys::KeyEvent> known{kEnd, kHome};
  known.insert(known.end(), found.begin(), found.end());
  expect_same_page(found, known);
}

// A text source that counts the bytes read through it.
class CountingTextSource final : public TextSource {
 public:
  explicit CountingTextSource(const Bytes& bytes) : memory_(bytes) {}
  int16_t open() override { return memory_.open(); }
  int16_t read_at(int64_t position, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    const int16_t code = memory_.read_at(position, buffer, count, got);
    bytes_read += got;
    return code;
  }
  void close() override { memory_.close(); }

  int64_t bytes_read = 0;

 private:
  MemoryTextSource memory_;
};

// Twelve blocks of the same rows: laying them all out reads them all.
class KnownPagesOfALongText : public ViewerTest {
 protected:
  void SetUp() override {
    Bytes text;
    while (text.size() < 12 * kBlockSize) text = text + wrapped_text();
    store(text);
  }

  // The bytes read from the text while the keys are played.
  int64_t bytes_read_for(const std::vector<keys::KeyEvent>& keys) {
    for (const keys::KeyEvent key : keys) term.type({key});
    CountingTextSource source(memory_text);
    dos_error = display_file(ViewRequest{.console = console,
                                         .source = source,
                                         .buffer = buffer,
                                         .file_name = "F1.TXT",
                                         .textfile_size = size,
                                         .foreground = fore,
                                         .background = back})
                    .dos_error;
    EXPECT_EQ(dos_error, 0);
    return source.bytes_read;
  }
};

// Home reads block 1 again; the page reached, one block or two.
constexpr int64_t kHomeAndOnePage = 3 * kBlockSize;

TEST_F(KnownPagesOfALongText, SecondEndLaysNoPageOutAgain) {
  const int64_t first_end = bytes_read_for({kEnd});
  EXPECT_GE(first_end, 12 * kBlockSize);
  EXPECT_LE(bytes_read_for({kEnd, kHome, kEnd}) - first_end, kHomeAndOnePage);
}

TEST_F(KnownPagesOfALongText, PageNumberTypedAgainLaysNoPageOutAgain) {
  const std::vector<keys::KeyEvent> to_page_200 = {':', '2', '0', '0', kEnter};
  std::vector<keys::KeyEvent> again = to_page_200;
  again.push_back(kHome);
  again.insert(again.end(), to_page_200.begin(), to_page_200.end());
  const int64_t first = bytes_read_for(to_page_200);
  EXPECT_GE(first, 4 * kBlockSize);
  EXPECT_LE(bytes_read_for(again) - first, kHomeAndOnePage);
}

TEST_F(KnownPages, ChangingTheEncodingForgetsTheStartsOfLaterPages) {
  const ScreenType utf8_end = screen_after({kF3, kEnd});
  const ScreenType after_cp437_end = screen_after({kEnd, kHome, kF3, kEnd});
  EXPECT_EQ(text_chars(after_cp437_end), text_chars(utf8_end));
  EXPECT_EQ(page_label(after_cp437_end), page_label(utf8_end));
}

}  // namespace
}  // namespace known_pages_test
}  // namespace zelmor::test

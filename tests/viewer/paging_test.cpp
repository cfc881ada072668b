// Pages and blocks: page completion, the ends of the file, files around one
// block in size, and pages that end at or run across a block boundary,
// forwards and back.
#include <map>
#include <random>

#include "viewer_fixture.h"

namespace zelmor::test {
namespace {

// Line i (from 1) as "L0001" padded with dots to `width` characters.
std::string numbered(int i, size_t width, char tag = 'L') {
  std::string s = tag + std::to_string(10000 + i).substr(1);
  s.resize(width, '.');
  return s;
}

struct Lines {
  std::vector<std::string> text;
  Bytes bytes(const std::string& eol) const {
    std::string all;
    for (const auto& l : text) all += l + eol;
    return text_bytes(all);
  }
  // Rows of page p when every line takes one row.
  std::vector<std::string> page(int p) const {
    std::vector<std::string> rows;
    for (size_t i = static_cast<size_t>(p - 1) * 22; i < text.size() && rows.size() < 22; ++i) {
      rows.push_back(text[i]);
    }
    return rows;
  }
};

Lines numbered_lines(int n, size_t width) {
  Lines lines;
  for (int i = 1; i <= n; ++i) lines.text.push_back(numbered(i, width));
  return lines;
}

std::vector<keys::KeyEvent> times(keys::KeyEvent key, int n) {
  return std::vector<keys::KeyEvent>(static_cast<size_t>(n), key);
}

void type_all(RecordingTerminal& term, const std::vector<keys::KeyEvent>& keys) {
  for (auto k : keys) term.type({k});
}

TEST_F(ViewerTest, PageCompletesAfterRow22AndPgDnShowsTheRest) {
  const Lines lines = numbered_lines(23, 5);
  store(lines.bytes("\r\n"));
  term.type({kPgDn});
  view();
  ASSERT_EQ(term.screens.size(), 2u);
  EXPECT_EQ(page_rows(0), lines.page(1));
  EXPECT_EQ(page_label(shot(0)), "");
  EXPECT_EQ(page_rows(1), lines.page(2));
  EXPECT_EQ(page_label(shot(1)), "Page  2");
}

TEST_F(ViewerTest, LastLineEndingOnRow22LeavesOneEmptyPage) {
  store(numbered_lines(22, 5).bytes("\r\n"));
  term.type({kPgDn, kPgDn});
  view();
  ASSERT_EQ(term.screens.size(), 3u);
  EXPECT_TRUE(page_rows(1).empty());
  EXPECT_EQ(page_label(shot(1)), "Page  2");
  EXPECT_EQ(shot(2), shot(1));  // the second PgDn is ignored
}

TEST_F(ViewerTest, PgUpOnFirstPageAndPgDnOnLastPageAreIgnored) {
  store(numbered_lines(3, 5).bytes("\r\n"));
  term.type({kPgUp, kPgDn, kPgUp});
  view();
  ASSERT_EQ(term.screens.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(shot(i), shot(0));
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_EQ(term.escapes_after_script(), 1);
}

TEST_F(ViewerTest, EmptyFileReturnsAtOnceWithoutAKey) {
  store(Bytes{});
  marked_page = 5;
  term.type({kPgDn});
  view();
  EXPECT_EQ(dos_error, 0);
  EXPECT_EQ(marked_page, 5);
  EXPECT_TRUE(term.screens.empty());
  EXPECT_EQ(term.keys_left(), 1u);
  EXPECT_EQ(row_text(console.total_screen(), 1),
            "F1.TXT        F1= Foreground    F2= Background"
            "      Enter= mark page");
}

// 1000 lines of 58 characters and CR LF: exactly 60000 bytes, 46 pages,
// the last with 10 lines.
class OneBlock : public ViewerTest {
 protected:
  Lines lines = numbered_lines(1000, 58);
};

TEST_F(OneBlock, FileOf60000BytesIsOneBlockAndItsLastPageIgnoresPgDn) {
  store(lines.bytes("\r\n"));
  ASSERT_EQ(size, 60000);
  type_all(term, times(kPgDn, 47));
  view();
  ASSERT_EQ(term.screens.size(), 48u);
  EXPECT_EQ(page_rows(45), lines.page(46));
  EXPECT_EQ(page_label(shot(45)), "Page  46");
  EXPECT_EQ(shot(46), shot(45));
  EXPECT_EQ(shot(47), shot(45));
}

TEST_F(OneBlock, FileOf60001BytesHasASecondBlockOfOneByte) {
  store(lines.bytes("\r\n") + "Z");
  ASSERT_EQ(size, 60001);
  type_all(term, times(kPgDn, 46));
  term.type({kPgUp, kPgDn});
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_EQ(term.screens.size(), 49u);
  std::vector<std::string> last = lines.page(46);
  last.push_back("Z");
  EXPECT_EQ(page_rows(45), last);
  EXPECT_EQ(shot(46), shot(45));             // PgDn at the end
  EXPECT_EQ(page_rows(47), lines.page(45));  // back into block 1
  EXPECT_EQ(page_rows(48), last);
}

// Lines of 67 or 68 characters and LF, 880 of them filling block 1 exactly,
// so page 40 ends with the block; block 2 holds 30 more lines.
TEST_F(ViewerTest, PageEndingExactlyAtBlockEnd) {
  Lines lines;
  for (int i = 1; i <= 880; ++i) lines.text.push_back(numbered(i, i <= 160 ? 68 : 67));
  for (int i = 1; i <= 30; ++i) lines.text.push_back(numbered(i, 20, 'B'));
  const Bytes bytes = lines.bytes("\n");
  ASSERT_EQ(bytes[59999], '\n');
  ASSERT_EQ(bytes[60000], 'B');
  store(bytes);
  type_all(term, times(kPgDn, 40));
  term.type({kPgUp, kPgDn, kPgDn, kPgUp, kPgUp});
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_EQ(term.screens.size(), 46u);
  EXPECT_EQ(page_rows(39), lines.page(40));
  EXPECT_EQ(page_rows(40), lines.page(41));
  EXPECT_EQ(page_rows(41), lines.page(40));
  EXPECT_EQ(page_rows(42), lines.page(41));
  EXPECT_EQ(page_rows(43), lines.page(42));
  EXPECT_EQ(page_rows(44), lines.page(41));
  EXPECT_EQ(page_rows(45), lines.page(40));
}

// Lines of 67 characters and LF: line 883 holds the block boundary, so page
// 41 (lines 881 to 902) starts in block 1 and ends in block 2.
TEST_F(ViewerTest, PageAcrossBlockBoundaryForwardsAndBack) {
  const Lines lines = numbered_lines(1000, 67);
  store(lines.bytes("\n"));
  type_all(term, times(kPgDn, 40));
  // Back from the crossing page; to it again; back to it from the page after.
  term.type({kPgUp, kPgDn, kPgDn, kPgUp, kPgUp, kPgDn});
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_EQ(term.screens.size(), 47u);
  const int expected[] = {41, 40, 41, 42, 41, 40, 41};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(page_rows(40 + i), lines.page(expected[i]));
    EXPECT_EQ(page_label(shot(40 + i)), "Page  " + std::to_string(expected[i]));
  }
}

TEST_F(ViewerTest, SilentRunAcrossABlockBoundaryRecordsEveryPage) {
  const Lines lines = numbered_lines(1000, 67);
  store(lines.bytes("\n"));
  marked_page = 42;
  term.type({kPgUp, kPgUp, kPgUp});
  view();
  ASSERT_EQ(term.screens.size(), 4u);
  const int expected[] = {42, 41, 40, 39};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page_rows(i), lines.page(expected[i])) << i;
}

// Marked pages are unsigned 16-bit in the record: page 32768 is marked, a
// page beyond 65535 is shown but cannot be marked, and row 25 says so.
TEST_F(ViewerTest, MarksReachPage65535AndNoFurther) {
  std::string text;
  for (int i = 0; i < 22 * 65536 + 1; ++i) text += "x\n";
  store(text_bytes(text));
  marked_page = 32767;
  term.type({kPgDn, keys::kEnter});
  view();
  EXPECT_EQ(page_label(shot(0)), "Page  32767");
  EXPECT_EQ(marked_page, 32768);

  marked_page = 65535;
  term.type({kPgDn, keys::kEnter});
  view();
  EXPECT_EQ(page_label(term.screens.back()), "Page  65536");
  EXPECT_EQ(marked_page, 65535);
  EXPECT_NE(row_text(term.screens.back(), 25).find("cannot be kept as the mark"),
            std::string::npos);
}

// A page that runs through the whole of block 2 (nearly all of whose bytes
// take no room) shows whole again when paged back to, from its start in
// block 1.
TEST_F(ViewerTest, PageThroughAWholeBlockShowsWholeWhenPagedBackTo) {
  std::string page_one;
  for (int i = 0; i < 22; ++i) page_one += "p\n";
  Bytes bytes = text_bytes(page_one + "start of page 2\n");
  bytes = bytes + repeat(28, 2 * kBlockSize - bytes.size());
  std::string tail = "end of page 2\n";
  for (int i = 0; i < 21; ++i) tail += "line\n";
  tail += "page 3\n";
  store(bytes + tail);
  term.type({kPgDn, kPgDn, kPgUp, kPgUp, kPgDn});
  view();
  ASSERT_EQ(dos_error, 0);
  ASSERT_EQ(term.screens.size(), 6u);
  std::vector<std::string> page2{"start of page 2", "end of page 2"};
  page2.resize(22, "line");
  const std::vector<std::string> page3{"line", "page 3"};
  EXPECT_EQ(page_rows(1), page2);
  EXPECT_EQ(page_rows(2), page3);
  EXPECT_EQ(page_rows(3), page2);
  EXPECT_EQ(page_rows(4), std::vector<std::string>(22, "p"));
  EXPECT_EQ(page_rows(5), page2);
}

// Every page seen going back through several blocks is the page seen going
// forwards.
TEST_F(ViewerTest, PagesBackThroughManyBlocksMatchPagesForwards) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 250000) {
    const size_t length = random() % 60;
    for (size_t i = 0; i < length; ++i) {
      const unsigned r = random() % 40;
      text += r == 0 ? '\t' : static_cast<char>('a' + r % 26);
    }
    text += random() % 3 ? "\r\n" : "\n";
  }
  store(text_bytes(text));
  type_all(term, times(kPgDn, 800));
  type_all(term, times(kPgUp, 800));
  view();
  ASSERT_EQ(dos_error, 0);
  // Page 1 carries no number until the first page change.
  auto label = [&](size_t i) {
    const std::string l = page_label(shot(i));
    return l.empty() ? std::string("Page  1") : l;
  };
  std::map<std::string, std::vector<std::string>> forwards;
  size_t i = 0;
  for (; i < 800; ++i) forwards.emplace(label(i), page_rows(i));
  ASSERT_GT(forwards.size(), 100u);
  ASSERT_EQ(forwards.count("Page  " + std::to_string(forwards.size())), 1u);
  for (; i < term.screens.size(); ++i) {
    SCOPED_TRACE(label(i));
    EXPECT_EQ(page_rows(i), forwards.at(label(i)));
  }
  EXPECT_EQ(page_label(shot(term.screens.size() - 1)), "Page  1");
}

}  // namespace
}  // namespace zelmor::test

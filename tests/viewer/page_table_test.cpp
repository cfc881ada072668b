// The page table: block lookup over runs of pages, recording a page again
// after paging back, and the starts it keeps.
#include "viewer/page_table.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(PageTable, BlockOfEveryPageFromRuns) {
  PageTable table;
  const uint16_t blocks[] = {1, 1, 2, 2, 2, 4, 5, 5};
  for (int p = 1; p <= 8; ++p) {
    ASSERT_TRUE(table.record(p, static_cast<uint16_t>(100 * p), blocks[p - 1]));
  }
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(table.block(p), blocks[p - 1]) << p;
    EXPECT_EQ(table.position(p), 100 * p) << p;
  }
}

TEST(PageTable, RecordingAPageAgainForgetsThePagesAfterIt) {
  PageTable table;
  table.record(1, 1, 1);
  table.record(2, 59000, 1);
  table.record(3, 900, 2);
  table.record(4, 1800, 2);
  table.record(2, 59500, 2);  // the page now starts in block 2
  EXPECT_EQ(table.pages(), 2);
  EXPECT_EQ(table.block(1), 1);
  EXPECT_EQ(table.block(2), 2);
  EXPECT_EQ(table.position(2), 59500);
  EXPECT_FALSE(table.known(3));
  table.record(3, 10, 2);
  EXPECT_EQ(table.block(3), 2);
}

TEST(PageTable, RecordingAPageAtTheSameStartKeepsThePagesAfterIt) {
  PageTable table;
  table.record(1, 1, 1);
  table.record(2, 900, 1, 3);
  table.record(3, 1800, 1);
  table.record_last(3);
  table.record(2, 900, 1, 3);
  EXPECT_EQ(table.pages(), 3);
  EXPECT_EQ(table.last_page(), 3);
  EXPECT_EQ(table.column(2), 3);
  table.record(2, 900, 1, 1);  // paged back to: column 1
  EXPECT_EQ(table.pages(), 2);
  EXPECT_EQ(table.last_page(), 0);
  table.record(3, 1700, 1);
  table.record_last(3);
  table.forget_after(1);  // another encoding
  EXPECT_EQ(table.pages(), 1);
  EXPECT_EQ(table.last_page(), 0);
}

TEST(PageTable, RefusesAGapAndAnswersUnknownPagesWithTheFirstPosition) {
  PageTable table;
  EXPECT_FALSE(table.record(2, 5, 1));
  EXPECT_FALSE(table.record(0, 5, 1));
  EXPECT_TRUE(table.record(1, 5, 1));
  EXPECT_EQ(table.position(9), 1);
  EXPECT_EQ(table.block(9), 1);
}

}  // namespace
}  // namespace zelmor

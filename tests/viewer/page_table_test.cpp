// The page table: block lookup over runs of pages, and recording a page
// again after paging back.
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

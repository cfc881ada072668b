// Memory from the system: zeroed, owned by one holder at a time, given back
// once.
#include "platform/process/zeroed_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace zelmor {
namespace {

TEST(ZeroedPages, ComesZeroedAndPassesToOneOwner) {
  ZeroedPages pages;
  EXPECT_EQ(pages.data(), nullptr);
  pages.allocate(60000);
  ASSERT_NE(pages.data(), nullptr);
  EXPECT_EQ(pages.size(), 60000u);
  EXPECT_TRUE(
      std::all_of(pages.data(), pages.data() + pages.size(), [](uint8_t b) { return b == 0; }));
  pages.data()[59999] = 7;

  ZeroedPages taken = std::move(pages);
  EXPECT_EQ(pages.data(), nullptr);
  EXPECT_EQ(pages.size(), 0u);
  EXPECT_EQ(taken.data()[59999], 7);

  // A new block is zeroed again, whatever the previous one held.
  taken.allocate(100);
  EXPECT_EQ(taken.size(), 100u);
  EXPECT_TRUE(std::all_of(taken.data(), taken.data() + 100, [](uint8_t b) { return b == 0; }));
  taken.release();
  EXPECT_EQ(taken.data(), nullptr);
}

}  // namespace
}  // namespace zelmor

// The notice of a terminal too small for the screen: whole words per line
// where they fit, longer words cut at the width, no more lines than rows.
#include "platform/console/size_notice.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(SizeNotice, WrapsWholeWordsWithinTheTerminal) {
  using Lines = std::vector<std::string>;
  struct Case {
    int columns, rows;
    Lines lines;
  };
  const Case cases[] = {
      {60, 20, {"Zelmor needs at least an 80x24 terminal; this one is 60x20."}},
      {20, 10, {"Zelmor needs at", "least an 80x24", "terminal; this one", "is 20x10."}},
      {5,
       25,
       {"Zelmo", "needs", "at", "least", "an", "80x24", "termi", "this", "one", "is", "5x25."}},
      {5, 3, {"Zelmo", "needs", "at"}},
      {0, 25, {}},
      {80, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(size_notice(c.columns, c.rows), c.lines) << c.columns << "x" << c.rows;
  }
}

}  // namespace
}  // namespace zelmor

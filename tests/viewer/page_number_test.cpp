// Row 2's page number beyond the five digits that fit from column 70: the
// whole number is shown, moved left with the position before it, and a
// shorter number after a longer one leaves nothing of the longer behind.
#include <gtest/gtest.h>

#include <string>

#include "support/recording_terminal.h"
#include "viewer/frame.h"

namespace zelmor::test {
namespace {

// Row 2 from column 50 as drawn for `page`, after `before` was drawn.
std::string row2_after(int32_t before, int32_t page) {
  RecordingTerminal terminal;
  Console console(terminal);
  Frame frame(console, "F1.TXT", true, kYellow, kBlue);
  frame.draw_header();
  frame.draw_page_number(before);
  frame.draw_position(100, 100, true);
  frame.draw_page_number(page);
  frame.draw_position(100, 100, true);
  return screen_text(console.total_screen(), 2, 50);
}

TEST(PageNumber, TheWholeNumberStandsBeforeTheRowsEndWithThePositionBeforeIt) {
  struct Case {
    int32_t before;
    int32_t page;
    std::string row;  // columns 50..80
  };
  const std::string blank(50, ' ');
  for (const Case& c : {
           Case{1, 1, "              (END) Page  1    "},
           Case{1, 99999, "              (END) Page  99999"},
           Case{1, 100000, "             (END) Page  100000"},
           Case{1, 1295376, "            (END) Page  1295376"},
           Case{1, 2147483647, "         (END) Page  2147483647"},
           Case{2147483647, 99999, "              (END) Page  99999"},
           Case{1295376, 100000, "             (END) Page  100000"},
       }) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.page));
    EXPECT_EQ(row2_after(c.before, c.page), c.row);
  }
}

}  // namespace
}  // namespace zelmor::test

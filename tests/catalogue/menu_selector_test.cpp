// The menu selector's key table, its wrap-around and the colours it draws.
#include "catalogue/menu_selector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/keys.h"

namespace zelmor {
namespace {

using keys::extended;

// Runs the selector and spells its command out as the page state it acts
// on: a sort or edit command in place of the line count, line 0 after
// Escape, and the paging requests.
struct Selector {
  // Any parameter at all makes the menu read-only for descriptions; the text of the parameter is
  // not looked at.
  explicit Selector(std::vector<std::string> params = {}) : editable(params.empty()) {}

  void run(int16_t lines, int16_t start_line) {
    MenuLines names;
    // Lines count from 1. With a one-digit number each text is 12 characters, which fills columns
    // 30 to 41 in the drawing tests.
    for (int c = 1; c <= lines; ++c) names[c] = "LINE" + std::to_string(c) + ".TXT   ";
    const MenuCommand command =
        run_menu_selector(console, Menu{lines, names, editable}, start_line);
    // Holds the plain number of lines unless a sort or edit command replaces it below. The tests
    // use at most 5 lines, so the codes 68, 78, 83 and 100 cannot be mistaken for a count.
    line_count = lines;
    // Set before the switch, because leaving overwrites it with 0.
    line = command.line;
    switch (command.action) {
      case MenuAction::kSortByName:
        line_count = 'N';
        break;
      case MenuAction::kSortByDate:
        line_count = 'D';
        break;
      case MenuAction::kSortBySize:
        line_count = 'S';
        break;
      case MenuAction::kEditDescription:
        line_count = 100;
        break;
      case MenuAction::kLeave:
        line = 0;
        break;
      case MenuAction::kPageUp:
        page_up_request = true;
        break;
      case MenuAction::kPageDown:
        page_down_request = true;
        break;
      // Enter ends up here: the count stays as it was, the line is the chosen one and neither
      // paging flag is set.
      default:
        break;
    }
  }

  HeadlessTerminal terminal;
  Console console{terminal};
  bool editable;
  int16_t line_count = 0;
  int16_t line = 0;
  bool page_up_request = false;
  bool page_down_request = false;
};

constexpr int kSentinel = 'x';  // a key left unread when the selector returns at the right moment

// A row lists the keys in the order they are read. The last one must make the selector return;
// those before it must not.
struct KeyCase {
  const char* what;
  std::vector<keys::KeyEvent> keys;
  bool with_parameter;
  int16_t lines, start_line;
  int16_t line_count, line;  // expected on return
  bool page_up, page_down;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.what;
}

class SelectorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SelectorKeys, ReturnsWhatTheKeyTableSays) {
  const KeyCase& c = GetParam();
  Selector s(c.with_parameter ? std::vector<std::string>{"export"} : std::vector<std::string>{});
  for (auto k : c.keys) s.terminal.type({k});
  // Queued after the row's own keys, so that a selector which reads on has something to consume.
  s.terminal.type({kSentinel});
  s.run(c.lines, c.start_line);
  EXPECT_EQ(s.line_count, c.line_count);
  EXPECT_EQ(s.line, c.line);
  EXPECT_EQ(s.page_up_request, c.page_up);
  EXPECT_EQ(s.page_down_request, c.page_down);
  // Returning too early leaves more than one key, and reading past the last one takes the sentinel
  // and leaves none.
  EXPECT_EQ(s.terminal.keys_left(), 1u) << "the selector must return on the last key";
}

const KeyCase kKeyCases[] = {
    {"N", {'N'}, false, 5, 2, 78, 2, false, false},
    {"n", {'n'}, false, 5, 2, 78, 2, false, false},
    {"D", {'D'}, false, 5, 2, 68, 2, false, false},
    {"d is the date sort, not the edit command", {'d'}, false, 5, 2, 68, 2, false, false},
    {"S", {'S'}, false, 5, 2, 83, 2, false, false},
    {"s", {'s'}, false, 5, 2, 83, 2, false, false},
    {"Escape", {27}, false, 5, 3, 5, 0, false, false},
    {"q leaves as Escape does", {'q'}, false, 5, 3, 5, 0, false, false},
    {"Ctrl-C leaves as Escape does", {3}, false, 5, 3, 5, 0, false, false},
    {"q leaves in export mode too", {'q'}, true, 5, 2, 5, 0, false, false},
    {"Q is no command", {'Q', 13}, false, 5, 2, 5, 2, false, false},
    {"Enter", {13}, false, 5, 3, 5, 3, false, false},
    {"PgUp", {extended(73)}, false, 5, 3, 5, 3, true, false},
    {"PgDn", {extended(81)}, false, 5, 3, 5, 3, false, true},
    {"Down", {extended(80), 13}, false, 5, 3, 5, 4, false, false},
    {"Up", {extended(72), 13}, false, 5, 3, 5, 2, false, false},
    {"Down wraps to line 1", {extended(80), 13}, false, 5, 5, 5, 1, false, false},
    {"Up wraps to the last line", {extended(72), 13}, false, 5, 1, 5, 5, false, false},
    {"one line stays highlighted",
     {extended(80), extended(72), 13},
     false,
     1,
     1,
     1,
     1,
     false,
     false},
    {"a full turn",
     {extended(80), extended(80), extended(80), 13},
     false,
     3,
     2,
     3,
     2,
     false,
     false},
    {"F10 (0, 68) is no letter", {extended(68), 13}, false, 5, 2, 5, 2, false, false},
    // Delete (scan 83) now removes an entry; Insert is still unbound.
    {"Alt-N scan 49, Insert scan 82",
     {extended(49), extended(82), 13},
     false,
     5,
     2,
     5,
     2,
     false,
     false},
    {"Right Arrow edits without parameters", {extended(77)}, false, 5, 4, 100, 4, false, false},
    {"Right Arrow ignored with a parameter", {extended(77), 13}, true, 5, 4, 5, 4, false, false},
    {"other keys ignored",
     {'x', 9, 8, 'e', 255, extended(59), extended(75), 13},
     false,
     5,
     2,
     5,
     2,
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Keys, SelectorKeys, ::testing::ValuesIn(kKeyCases));

// Takes screen coordinates from 1, as the console does, and shifts them to the array's 0-based row
// and column.
uint8_t attr_at(const Console& console, int column, int row) {
  return console.total_screen()[row - 1][column - 1].attribute;
}

TEST(SelectorDrawing, PlainLinesYellowOnBlueAndTheBarBlackOnGreyAsWideAsTheLine) {
  Selector s;
  s.terminal.type({13});
  s.run(3, 2);
  const auto& screen = s.console.total_screen();
  for (int row = 14; row <= 16; ++row) {
    // The digit follows from the row: row 14 shows LINE1 and row 16 LINE3. The trailing blanks
    // belong to the line and are compared too.
    EXPECT_EQ(screen_text(screen, row, 30, 41), "LINE" + std::to_string(row - 13) + ".TXT   ");
  }
  EXPECT_EQ(attr_at(s.console, 30, 14), attribute(kYellow, kBlue));
  EXPECT_EQ(attr_at(s.console, 41, 14), attribute(kYellow, kBlue));
  EXPECT_EQ(attr_at(s.console, 30, 15), attribute(kBlack, kLightGray));
  EXPECT_EQ(attr_at(s.console, 41, 15), attribute(kBlack, kLightGray));
  EXPECT_EQ(attr_at(s.console, 42, 15), attribute(kLightGray, kBlack)) << "nothing beyond the line";
  EXPECT_EQ(attr_at(s.console, 30, 16), attribute(kYellow, kBlue));
}

TEST(SelectorDrawing, MovingRepaintsBothLinesAndLeavesTheCursorOnTheBar) {
  Selector s;
  s.terminal.type({extended(80), 13});
  s.run(3, 1);
  EXPECT_EQ(attr_at(s.console, 30, 14), attribute(kYellow, kBlue));
  EXPECT_EQ(attr_at(s.console, 30, 15), attribute(kBlack, kLightGray));
  // The cursor is back at the first column of the bar, not behind the text just written.
  EXPECT_EQ(s.console.WhereX(), 30);
  EXPECT_EQ(s.console.WhereY(), 15);
  EXPECT_EQ(s.console.TextAttr(), attribute(kWhite, kBlue)) << "blue after a move";
}

TEST(SelectorDrawing, WithoutAMoveTheTextColourIsWhiteOnBlack) {
  Selector s;
  // The first key is one the selector ignores, so it is read without moving the bar. The text
  // colour must then differ from the white on blue that a move leaves behind.
  s.terminal.type({extended(59), 13});
  s.run(3, 3);
  EXPECT_EQ(s.console.TextAttr(), attribute(kWhite, kBlack));
  EXPECT_EQ(s.console.WhereX(), 30);
  EXPECT_EQ(s.console.WhereY(), 16);
}

}  // namespace
}  // namespace zelmor

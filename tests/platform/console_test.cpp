// The console's cell semantics on the headless terminal: windows, clearing,
// cursor addressing, output with wrap and scroll, attributes and keys.
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include "platform/console/backend_headless.h"

namespace zelmor {
namespace {

// Remembers the cursor of the last present.
class CursorTerminal : public HeadlessTerminal {
 public:
  // The base class runs first so that its count of presents, which the key-wait test reads, stays
  // right.
  void present(const ScreenType& screen, const CursorState& cursor) override {
    HeadlessTerminal::present(screen, cursor);
    last = cursor;
  }
  CursorState last;
};

// GoogleTest builds a new fixture for each test, so every test starts with a fresh console,
// full-screen window and no typed keys.
class ConsoleTest : public testing::Test {
 protected:
  // Marks every cell so untouched cells can be told from cleared ones.
  void fill_screen(uint8_t ch = '.', uint8_t attr = 0x1E) {
    // Writes the cells directly, which leaves the cursor and the current attribute as they were.
    // The dot in 0x1E differs from a cleared cell in both character and colour.
    for (auto& row : console.total_screen()) row.fill({ch, attr});
  }
  // Takes screen coordinates counted from 1, whatever window is set, while the array behind them
  // counts from 0.
  const screen_cell_record& cell(int column, int row) {
    return console.total_screen()[row - 1][column - 1];
  }
  std::string row_text(int row, int from = 1, int to = 80) {
    return screen_text(console.total_screen(), row, from, to);
  }

  // Must be declared before the console, which is constructed with a reference to it; members are
  // built in order of declaration and destroyed in reverse.
  CursorTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, StartsOnABlankScreenInLightGrey) {
  EXPECT_EQ(console.TextAttr(), 7);
  EXPECT_EQ(cell(80, 25), (screen_cell_record{' ', 7}));
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
}

TEST_F(ConsoleTest, WindowSetsTheRectangleAndHomesTheCursorInvalidOnesAreIgnored) {
  console.Window(15, 4, 80, 25);
  console.GotoXY(3, 2);
  struct Rect {
    int x1, y1, x2, y2;
  };
  // Each rectangle breaks a rule: a left or top edge below 1, a right edge past 80, a bottom past
  // 25, or edges in the wrong order. An accepted one would home the cursor, so finding it still at
  // (3,2) shows that the call had no effect.
  for (const Rect r : {Rect{0, 1, 80, 25},
                       {1, 0, 80, 25},
                       {1, 1, 81, 25},
                       {1, 1, 80, 26},
                       {50, 1, 49, 25},
                       {1, 20, 80, 19},
                       {-5, -5, 10, 10}}) {
    console.Window(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(console.WhereX(), 3) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    EXPECT_EQ(console.WhereY(), 2);
  }
  // Still the old window: (1,1) is screen column 15, row 4.
  console.GotoXY(1, 1);
  console.Write("A");
  EXPECT_EQ(cell(15, 4).cp437, 'A');
  // A one-cell window is valid.
  console.Window(80, 25, 80, 25);
  EXPECT_EQ(console.WhereX(), 1);
  console.SetTextAttr(0x4E);
  console.ClrScr();
  EXPECT_EQ(cell(80, 25).attribute, 0x4E);
  // The neighbouring cell keeps the start-up attribute, so the clear did not spill out of the
  // one-cell window.
  EXPECT_EQ(cell(79, 25).attribute, 7);
}

TEST_F(ConsoleTest, ClrScrFillsOnlyTheWindowInTheCurrentAttribute) {
  fill_screen();
  console.Window(45, 14, 80, 25);
  console.TextColor(kWhite);
  console.TextBackground(kBlue);
  console.GotoXY(5, 5);
  console.ClrScr();
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 1);
  // White (15) on blue (1) is 1 * 16 + 15, or 0x1F.
  EXPECT_EQ(cell(45, 14), (screen_cell_record{' ', 0x1F}));
  EXPECT_EQ(cell(80, 25), (screen_cell_record{' ', 0x1F}));
  // The cells just left of and just above the window's corner must still hold the fill.
  EXPECT_EQ(cell(44, 14), (screen_cell_record{'.', 0x1E}));
  EXPECT_EQ(cell(45, 13), (screen_cell_record{'.', 0x1E}));
}

TEST_F(ConsoleTest, ClrEolClearsToTheWindowEdgeAndKeepsTheCursor) {
  fill_screen();
  console.Window(1, 3, 40, 25);
  console.GotoXY(10, 2);
  console.ClrEol();
  EXPECT_EQ(console.WhereX(), 10);
  EXPECT_EQ(console.WhereY(), 2);
  // Row 2 of a window whose top is row 3 is screen row 4. Columns 10 to 40 are cleared, 31 cells,
  // and column 41 lies outside the window and keeps its dot.
  EXPECT_EQ(row_text(4, 1, 41), std::string(9, '.') + std::string(31, ' ') + ".");
  EXPECT_EQ(cell(10, 4).attribute, 7);
  EXPECT_EQ(row_text(3), std::string(80, '.'));
}

TEST_F(ConsoleTest, GotoXYOutsideTheWindowIsIgnored) {
  console.Window(45, 14, 80, 25);  // 36 columns, 12 rows
  console.GotoXY(36, 12);
  EXPECT_EQ(console.WhereX(), 36);
  EXPECT_EQ(console.WhereY(), 12);
  struct Pos {
    int x, y;
  };
  // The limits are those of the window: (37,1) and (1,13) are one step too far, and (80,25) is
  // refused although the screen has such a cell.
  for (const Pos p : {Pos{0, 1}, {1, 0}, {37, 1}, {1, 13}, {-1, -1}, {80, 25}}) {
    console.GotoXY(p.x, p.y);
    EXPECT_EQ(console.WhereX(), 36) << p.x << "," << p.y;
    EXPECT_EQ(console.WhereY(), 12);
  }
}

TEST_F(ConsoleTest, WriteWrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
  fill_screen();
  console.Window(71, 23, 80, 25);  // 10 columns, 3 rows
  console.SetTextAttr(0x47);
  console.ClrScr();
  console.Write("0123456789abcdefghij");  // fills rows 23 and 24
  EXPECT_EQ(row_text(23, 71, 80), "0123456789");
  EXPECT_EQ(row_text(24, 71, 80), "abcdefghij");
  // The wrap happens as soon as the last column is written, not when the next character arrives:
  // after twenty characters the cursor is already at the start of the third row.
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 3);
  console.SetTextAttr(0x2F);
  // The first ten characters fill the bottom row, and the tenth scrolls the window at once, so "u"
  // lands on the new empty row.
  console.Write("KLMNOPQRSTu");  // the last cell of the window scrolls it
  EXPECT_EQ(row_text(23, 71, 80), "abcdefghij");
  EXPECT_EQ(row_text(24, 71, 80), "KLMNOPQRST");
  EXPECT_EQ(row_text(25, 71, 80), "u         ");
  EXPECT_EQ(cell(72, 25).attribute, 0x2F);  // the new row is cleared in TextAttr
  EXPECT_EQ(cell(71, 23).attribute, 0x47);  // scrolled cells keep their attribute
  EXPECT_EQ(row_text(22, 71, 80), "..........");
  EXPECT_EQ(row_text(25, 1, 70), std::string(70, '.'));
  EXPECT_EQ(console.WhereX(), 2);
  EXPECT_EQ(console.WhereY(), 3);
}

TEST_F(ConsoleTest, WriteLnGoesToColumnOneOfTheNextRowAndScrollsAtTheBottom) {
  console.GotoXY(20, 24);
  // Leaves row 24 for row 25 without scrolling; the next WriteLn, made on row 25, is the one that
  // moves both texts up a row.
  console.WriteLn("abc");
  EXPECT_EQ(row_text(24, 20, 22), "abc");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 25);
  console.GotoXY(20, 25);
  console.WriteLn("Press any key...");
  EXPECT_EQ(row_text(24, 20, 35), "Press any key...");
  EXPECT_EQ(row_text(23, 20, 22), "abc");
  EXPECT_EQ(console.WhereY(), 25);
  EXPECT_EQ(terminal.lines().size(), 3u);
  EXPECT_EQ(terminal.lines()[1], "Press any key...");
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursor) {
  console.GotoXY(5, 3);
  // "ab" goes to columns 5 and 6, the carriage return leads to column 1 for "X", and the line feed
  // goes down a row but keeps column 2, where "y" lands. The backspace moves without erasing, "Z"
  // overwrites "y", and the bell takes no cell.
  console.Write("ab\rX\ny\bZ\x07");
  EXPECT_EQ(row_text(3, 1, 6), "X   ab");
  EXPECT_EQ(row_text(4, 1, 6), " Z    ");  // Z over y
  console.GotoXY(1, 5);
  console.Write("\b\bq");  // never left of the window's edge
  EXPECT_EQ(cell(1, 5).cp437, 'q');
  // The length is given because a zero byte would otherwise end the string after its first
  // character.
  console.Write(std::string_view("\x01\x00", 2));  // other controls are characters
  EXPECT_EQ(cell(2, 5).cp437, 0x01);
  EXPECT_EQ(cell(3, 5).cp437, 0x00);
}

// The width is a minimum: a longer number is written in full, as 1234567 in width 4, and a zero or
// negative width adds no padding.
TEST_F(ConsoleTest, WriteIntRightAlignsInItsWidth) {
  struct Case {
    int32_t value;
    int width;
    std::string text;
  };
  for (const Case& c : {Case{42, 0, "42"},
                        {42, 4, "  42"},
                        {-7, 4, "  -7"},
                        {0, 10, "         0"},
                        {1234567, 4, "1234567"},
                        {2147483647, 10, "2147483647"},
                        {-2147483647 - 1, 10, "-2147483648"},
                        {5, -3, "5"}}) {
    console.GotoXY(1, 1);
    // Without this, digits of a longer number from an earlier case would remain to the right, and
    // the check for a blank after the text would fail.
    console.ClrEol();
    console.WriteInt(c.value, c.width);
    EXPECT_EQ(row_text(1, 1, static_cast<int>(c.text.size()) + 1), c.text + " ") << c.value;
    EXPECT_EQ(console.WhereX(), static_cast<int>(c.text.size()) + 1);
  }
}

// The low four bits hold the text colour, the next three the background and the top bit blink.
// Setting text colour 129 on 0x17 keeps background 0x10, takes 129 mod 16 = 1 and adds 0x80 for
// blink: 0x91. Setting the background replaces only its three bits.
TEST_F(ConsoleTest, TextColorAndTextBackground) {
  struct Case {
    uint8_t start;
    int colour;
    bool background;
    uint8_t result;
  };
  for (const Case& c : {
           Case{0x17, 14, false, 0x1E},
           {0x17, 0, false, 0x10},
           {0x17, 16, false, 0x90},  // above 15: mod 16 plus blink
           {0x17, 31, false, 0x9F},
           {0x17, 129, false, 0x91},
           {0x9E, 15, false, 0x1F},  // a colour up to 15 clears blink
           {0x1E, 7, true, 0x7E},
           {0x1E, 9, true, 0x1E},  // mod 8
           {0x1E, 15, true, 0x7E},
           {0x9E, 0, true, 0x8E},  // blink stays
       }) {
    console.SetTextAttr(c.start);
    if (c.background) {
      console.TextBackground(c.colour);
    } else {
      console.TextColor(c.colour);
    }
    EXPECT_EQ(console.TextAttr(), c.result)
        << std::hex << int(c.start) << (c.background ? " bg " : " fg ") << std::dec << c.colour;
  }
  console.SetTextAttr(0x70);
  console.Write("x");
  EXPECT_EQ(cell(1, 1), (screen_cell_record{'x', 0x70}));
}

// An extended key takes two reads, a 0 and then its scan code, and KeyPressed stays true between
// them because the second half is still waiting. A caller that stops after the 0 would get the
// scan code as its next key.
TEST_F(ConsoleTest, ReadKeyGivesExtendedKeysAsZeroThenTheScanCode) {
  terminal.type({'d', keys::extended(keys::kF10), keys::extended(keys::kUp), keys::kEnter});
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_TRUE(console.KeyPressed());  // consumes nothing
  EXPECT_EQ(console.ReadKey(), 'd');
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 68);
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), keys::kUp);
  EXPECT_EQ(console.ReadKey(), keys::kEnter);
  EXPECT_FALSE(console.KeyPressed());
  // With no typed keys left the headless terminal answers Escape, so a test that types too little
  // does not wait for ever.
  EXPECT_EQ(console.ReadKey(), keys::kEscape);
}

TEST_F(ConsoleTest, TheScreenIsShownBeforeEveryKeyWaitWithTheAbsoluteCursor) {
  terminal.type({'a', 'b'});
  console.Window(45, 14, 80, 25);
  console.GotoXY(3, 2);
  console.cursor(true);
  // Compared as a difference, so the check does not depend on how often the screen was presented
  // earlier.
  const int before = terminal.presents();
  console.ReadKey();
  EXPECT_EQ(terminal.presents(), before + 1);
  EXPECT_TRUE(terminal.last.visible);
  // The terminal gets screen coordinates: column 45 + 3 - 1 = 47 and row 14 + 2 - 1 = 15.
  EXPECT_EQ(terminal.last.column, 47);
  EXPECT_EQ(terminal.last.row, 15);
  console.cursor(false);
  console.ReadKey();
  EXPECT_FALSE(terminal.last.visible);
}

}  // namespace
}  // namespace zelmor

namespace zelmor {
namespace {

// Records what the console says about how it draws.
class DrawingTerminal : public HeadlessTerminal {
 public:
  // The flags are only ever set, so they tell whether a report came at any time while drawing; a
  // report other than kLayout counts as a jump.
  void drawing(Drawing how) override { (how == Drawing::kLayout ? layout : jump) = true; }
  bool jump = false;
  bool layout = false;
};

// Moving forward to a position is a jump only, while going back over what was written, narrowing
// the window or touching the cells directly makes a layout. Scrolling and a cleared page followed
// by new lines count as neither.
TEST(ConsoleDrawing, TextThatOnlyMovesOnIsLinesAnythingElseIsALayout) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*draw)(Console&);
    bool jump;
    bool layout;
  };
  const Case cases[] = {
      {"lines", [](Console& c) { c.WriteLn("one"), c.WriteLn("two"), c.Write("three"); }, false,
       false},
      {"lines scrolling past the bottom",
       [](Console& c) {
         // 60 lines on a 25-row screen make it scroll many times, which must not be taken for
         // moving back up.
         for (int i = 0; i < 60; ++i) c.WriteLn("line");
       },
       false, false},
      {"a jump forward, as a prompt",
       [](Console& c) {
         // After the first WriteLn the cursor is at column 1 of row 13, so the second GotoXY goes
         // forward on that row as well and no layout is reported.
         c.ClrScr(), c.GotoXY(30, 12), c.WriteLn("Export?"), c.GotoXY(30, 13), c.WriteLn("<Y>");
       },
       true, false},
      {"a jump back up",
       [](Console& c) { c.WriteLn("first"), c.WriteLn("second"), c.GotoXY(1, 1), c.Write("x"); },
       true, true},
      {"a jump back on the row",
       [](Console& c) { c.GotoXY(20, 5), c.Write("right"), c.GotoXY(1, 5), c.Write("left"); }, true,
       true},
      {"clearing what was written", [](Console& c) { c.Write("text"), c.GotoXY(1, 1), c.ClrEol(); },
       true, true},
      {"a window narrower than the screen", [](Console& c) { c.Window(15, 4, 80, 25); }, true,
       true},
      {"cells written directly", [](Console& c) { c.total_screen()[0][0].cp437 = 'x'; }, false,
       true},
      {"a cleared page starts again",
       [](Console& c) { c.WriteLn("old"), c.ClrScr(), c.WriteLn("new"); }, false, false},
  };
  for (const Case& c : cases) {
    // Made anew for each case because the flags are never cleared, and before the console that
    // refers to it.
    DrawingTerminal terminal;
    Console console(terminal);
    c.draw(console);
    EXPECT_EQ(terminal.jump, c.jump) << c.what;
    EXPECT_EQ(terminal.layout, c.layout) << c.what;
  }
}

}  // namespace
}  // namespace zelmor

// The description editor: overwrite, Backspace and arrow rules, Enter and
// Escape, and that only the character bytes of the field's cells change.
#include "catalogue/description_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/keys.h"
#include "support/recording_terminal.h"

namespace zelmor {
namespace description_editor_test {
namespace {

using keys::extended;
using Keys = std::vector<keys::KeyEvent>;

// Columns and rows count from 1, as GotoXY does. The field is 29 cells wide, so it covers columns
// 45 to 73 and leaves seven cells up to column 80.
constexpr int kColumn = 45;
constexpr int kRow = 16;
constexpr uint8_t kFieldAttr = attribute(kWhite, kBlue);

struct Editor {
  Editor() {
    // Blanking writes a space, so a background of dots tells a cell the editor blanked from one it
    // never touched.
    for (auto& row : console.total_screen()) row.fill({'.', kFieldAttr});
    // Hidden at the start, so a test that finds the cursor hidden after an edit checks that the
    // editor restored that state.
    console.cursor(false);
    // The editor is given no coordinates: the field begins where the cursor stands at the call.
    console.GotoXY(kColumn, kRow);
  }
  // All the keys are queued before the call, so the list must hold one that ends the edit: Enter,
  // Escape or Ctrl-C.
  std::string run(const std::string& text, const Keys& keys) {
    for (auto k : keys) terminal.type({k});
    return edit_in_place(console, text, 29);
  }
  std::string field() const {
    return screen_text(console.total_screen(), kRow, kColumn, kColumn + 28);
  }
  // Reads the 1-based editing position off the cursor, which the editor leaves where editing
  // stopped: column 45 is position 1, column 73 is position 29.
  int position() const { return console.WhereX() - kColumn + 1; }

  // Declared before the console, which is built on it: members are initialised in this order.
  test::RecordingTerminal terminal;
  Console console{terminal};
};

Keys typed(const std::string& text) {
  Keys keys;
  // A plain char may be signed; without the cast a byte above 127 would become a negative key
  // code.
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string spaces(size_t n) {
  return std::string(n, ' ');
}

const keys::KeyEvent kLeft = extended(75), kRight = extended(77);

struct EditCase {
  const char* what;
  std::string text;
  Keys keys;           // Enter is appended
  std::string result;  // the 29 characters returned
  int position;        // editing position at Enter
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

class EditWithEnter : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditWithEnter, OverwritesInPlace) {
  const EditCase& c = GetParam();
  Editor e;
  const std::string result = e.run(c.text, c.keys + Keys{13});
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(e.position(), c.position);
  // No key may be left over: a key before Enter that ended the edit would show here.
  EXPECT_EQ(e.terminal.keys_left(), 0u);
}

// Backspace blanks the cell under the cursor, or the one before it if that cell is already a
// space, then steps left, stopping at position 1. After "abcd" and two Lefts the position is 3, on
// the c: it is blanked and the position becomes 2. After "abc" the position is 4, on a space, so
// the c at 3 goes instead.
const EditCase kEditCases[] = {
    {"three letters into an empty description", "", typed("abc"), "abc" + spaces(26), 4},
    {"Enter alone pads with spaces", "", {}, spaces(29), 1},
    {"typing overwrites", "hello", typed("J"), "Jello" + spaces(24), 2},
    {"the 30th character lands on position 29", "", typed(std::string(28, 'a') + "yz"),
     std::string(28, 'a') + "z", 29},
    {"Backspace after typing blanks the last letter", "", typed("abc") + Keys{8}, "ab" + spaces(27),
     3},
    {"Backspace twice after typing", "", typed("abc") + Keys{8, 8}, "a" + spaces(28), 2},
    {"Backspace at position 1 blanks it and stays", "xyz", {8}, " yz" + spaces(26), 1},
    {"Backspace on a character blanks only that one",
     "abcdef",
     {kRight, kRight, 8},
     "ab def" + spaces(23),
     2},
    {"Left then Backspace blanks the character under the cursor", "",
     typed("abcd") + Keys{kLeft, kLeft, 8}, "ab d" + spaces(25), 2},
    {"Backspace on a space blanks the one before",
     "ab  x",
     {kRight, kRight, kRight, 8},
     "ab  x" + spaces(24),
     3},
    {"Left stops at position 1", "", {kLeft, kLeft, 'q'}, "q" + spaces(28), 2},
    {"Right stops at position 29", "", Keys(35, kRight) + Keys{'q'}, spaces(28) + "q", 29},
    {"Tab, Home, End, Up and 255 do nothing",
     "keep",
     {9, extended(71), extended(79), extended(72), 255, 1, 31},
     "keep" + spaces(25),
     1},
    {"Ctrl-U blanks the whole field and goes to position 1", "keep it", Keys{kRight, kRight, 21},
     spaces(29), 1},
    {"Ctrl-U then typing starts afresh", "keep it", typed("xyz") + Keys{21} + typed("ab"),
     "ab" + spaces(27), 3},
    {"Delete blanks the character under the cursor and stays",
     "abcdef",
     {kRight, kRight, extended(83)},
     "ab def" + spaces(23),
     3},
    {"Delete on the last position", "", typed(std::string(29, 'a')) + Keys{extended(83)},
     std::string(28, 'a') + " ", 29},
    {"127 and 254 are characters", "", {127, 254}, "\x7f\xfe" + spaces(27), 3},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditWithEnter, ::testing::ValuesIn(kEditCases));

TEST(DescriptionEditor, FieldOnScreenShowsTheEditAndKeepsItsColours) {
  Editor e;
  // The screen array counts from 0, so this is column 50, position 6 of the field. Repainting the
  // field in one colour would wipe out this odd cell.
  e.console.total_screen()[kRow - 1][kColumn - 1 + 5].attribute = attribute(kYellow, kRed);
  // Right moves from position 4 to 5, where Backspace finds the t of "text" and blanks it.
  // Position 4 is only passed over, so its dot stays.
  e.run("old text", typed("NEW") + Keys{kRight, 8, 13});
  // Only the typed positions and the blanked fifth one changed; the rest of
  // the field shows what the caller drew (here dots): padding is not drawn.
  EXPECT_EQ(e.field(), "NEW. " + std::string(24, '.'));
  for (int col = kColumn; col < kColumn + 29; ++col) {
    const uint8_t expected = col == kColumn + 5 ? attribute(kYellow, kRed) : kFieldAttr;
    EXPECT_EQ(e.console.total_screen()[kRow - 1][col - 1].attribute, expected) << col;
  }
  EXPECT_EQ(screen_text(e.console.total_screen(), kRow, 1, kColumn - 1), std::string(44, '.'));
  EXPECT_EQ(screen_text(e.console.total_screen(), kRow, kColumn + 29, 80), std::string(7, '.'));
}

TEST(DescriptionEditor, EscapeReturnsTheTextAsPassedButTheScreenKeepsTheTyping) {
  Editor e;
  const std::string result = e.run("old", typed("xy") + Keys{27});
  // The cancelled text comes back at its own length of 3, not padded to 29.
  EXPECT_EQ(result, "old");
  EXPECT_EQ(e.field().substr(0, 3), "xy.");
  EXPECT_FALSE(e.console.cursor_visible());
}

TEST(DescriptionEditor, CtrlCCancelsAsEscapeDoes) {
  Editor e;
  const std::string result = e.run("old", typed("xy") + Keys{3});
  EXPECT_EQ(result, "old");
  EXPECT_EQ(e.field().substr(0, 3), "xy.");
  EXPECT_FALSE(e.console.cursor_visible());
}

TEST(DescriptionEditor, CursorIsShownAtTheEditingPositionWhileEditingOnly) {
  Editor e;
  e.run("", typed("ab") + Keys{kLeft, 13});
  // An ASSERT, because the loop below would otherwise read past the end of a shorter list.
  ASSERT_EQ(e.terminal.cursors.size(), 4u);  // one wait per key
  const int expected_columns[] = {kColumn, kColumn + 1, kColumn + 2, kColumn + 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(e.terminal.cursors[i].visible) << i;
    EXPECT_EQ(e.terminal.cursors[i].column, expected_columns[i]) << i;
    EXPECT_EQ(e.terminal.cursors[i].row, kRow) << i;
  }
  EXPECT_FALSE(e.console.cursor_visible());
}

TEST(DescriptionEditor, TextLongerThanTheFieldIsEditedOnlyWithinTheField) {
  Editor e;
  const std::string long_text = std::string(29, 'a') + "TAIL";
  const std::string result = e.run(long_text, typed("Z") + Keys{13});
  // The result is 33 characters: the four beyond the field are carried over unchanged.
  EXPECT_EQ(result, "Z" + std::string(28, 'a') + "TAIL");
}

}  // namespace
}  // namespace description_editor_test
}  // namespace zelmor

// The full screen: the 80x25 virtual screen drawn at the top-left of the
// terminal's alternate screen. A terminal of 24 rows shows rows 1-24, with
// row 25 in place of row 24 while it holds a prompt or notice the user must
// see; a smaller terminal shows a notice of the size needed instead, and only
// the keys that leave (Escape, Ctrl-C) pass until it is big enough. The screen is redrawn whole
// after a resize. Between presents only changed cells are drawn. Cells are drawn by code point in a
// UTF-8 locale, else as ASCII and line pieces. This is the one file that talks to the terminal
// library.
//
// Invariants: the shown screen is what the terminal shows in the visible area
// unless `redraw_all_` is set; once restored, the terminal is never touched again.
#include "platform/console/backend_curses.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/ascii_glyphs.h"
#include "platform/console/cell_glyph.h"
#include "platform/console/cell_style.h"
#include "platform/console/cp437.h"
#include "platform/console/key_decoder.h"
#include "platform/console/shown_text.h"
#include "platform/console/size_notice.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

// Sequences some terminals send for these keys without their terminfo entry
// saying so.
constexpr struct {
  const char* sequence;
  int code;
} kKeyFallbacks[] = {
    {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[[E", KEY_F(5)},
};

bool no_color_requested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

Palette choose_palette() {
  if (no_color_requested() || !has_colors() || start_color() == ERR) return Palette::kMonochrome;
  if (COLORS >= 16 && COLOR_PAIRS > last_pair(Palette::kSixteen)) return Palette::kSixteen;
  if (COLORS >= 8 && COLOR_PAIRS > last_pair(Palette::kEight)) return Palette::kEight;
  return Palette::kMonochrome;
}

void define_pairs(Palette palette) {
  if (palette == Palette::kEight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair <= last_pair(palette); ++pair) {
    const PairColours c = pair_colours(pair, palette);
    init_pair(static_cast<short>(pair), static_cast<short>(c.foreground),
              static_cast<short>(c.background));
  }
}

attr_t style_attributes(const CellStyle& style) {
  attr_t a = A_NORMAL;
  if (style.bold) a |= A_BOLD;
  if (style.blink) a |= A_BLINK;
  if (style.reverse) a |= A_REVERSE;
  if (style.underline) a |= A_UNDERLINE;
  return a;
}

chtype line_piece(LinePiece piece) {
  switch (piece) {
    case LinePiece::kHorizontal:
      return ACS_HLINE;
    case LinePiece::kVertical:
      return ACS_VLINE;
    case LinePiece::kTopLeft:
      return ACS_ULCORNER;
    case LinePiece::kTopRight:
      return ACS_URCORNER;
    case LinePiece::kBottomLeft:
      return ACS_LLCORNER;
    case LinePiece::kBottomRight:
      return ACS_LRCORNER;
    case LinePiece::kTeeRight:
      return ACS_LTEE;
    case LinePiece::kTeeLeft:
      return ACS_RTEE;
    case LinePiece::kTeeDown:
      return ACS_TTEE;
    case LinePiece::kTeeUp:
      return ACS_BTEE;
    case LinePiece::kCross:
      return ACS_PLUS;
    case LinePiece::kBlock:
      return ACS_BLOCK;
    case LinePiece::kShade:
      return ACS_CKBOARD;
    case LinePiece::kArrowUp:
      return ACS_UARROW;
    case LinePiece::kArrowDown:
      return ACS_DARROW;
    case LinePiece::kArrowLeft:
      return ACS_LARROW;
    case LinePiece::kArrowRight:
      return ACS_RARROW;
    case LinePiece::kDiamond:
      return ACS_DIAMOND;
    case LinePiece::kBullet:
      return ACS_BULLET;
    case LinePiece::kDegree:
      return ACS_DEGREE;
    case LinePiece::kPlusMinus:
      return ACS_PLMINUS;
    case LinePiece::kLessEqual:
      return ACS_LEQUAL;
    case LinePiece::kGreaterEqual:
      return ACS_GEQUAL;
    case LinePiece::kPi:
      return ACS_PI;
    case LinePiece::kSterling:
      return ACS_STERLING;
    case LinePiece::kNone:
      break;
  }
  return 0;
}

// Keys the terminal library reports by code.
std::optional<keys::KeyEvent> named_code(int code) {
  using keys::Named;
  switch (code) {
    case KEY_UP:
      return keys::named_key(Named::kUpArrow);
    case KEY_DOWN:
      return keys::named_key(Named::kDownArrow);
    case KEY_LEFT:
      return keys::named_key(Named::kLeftArrow);
    case KEY_RIGHT:
      return keys::named_key(Named::kRightArrow);
    case KEY_HOME:
    case KEY_A1:
      return keys::named_key(Named::kHomeKey);
    case KEY_END:
    case KEY_C1:
      return keys::named_key(Named::kEndKey);
    case KEY_PPAGE:
    case KEY_A3:
      return keys::named_key(Named::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return keys::named_key(Named::kPageDown);
    case KEY_IC:
      return keys::named_key(Named::kInsertKey);
    case KEY_DC:
      return keys::named_key(Named::kDeleteKey);
    case KEY_SR:
      return keys::named_key(Named::kUpArrow, 2);
    case KEY_SF:
      return keys::named_key(Named::kDownArrow, 2);
    case KEY_SLEFT:
      return keys::named_key(Named::kLeftArrow, 2);
    case KEY_SRIGHT:
      return keys::named_key(Named::kRightArrow, 2);
    case KEY_SHOME:
      return keys::named_key(Named::kHomeKey, 2);
    case KEY_SEND:
      return keys::named_key(Named::kEndKey, 2);
    case KEY_SPREVIOUS:
      return keys::named_key(Named::kPageUp, 2);
    case KEY_SNEXT:
      return keys::named_key(Named::kPageDown, 2);
    case KEY_SIC:
      return keys::named_key(Named::kInsertKey, 2);
    case KEY_SDC:
      return keys::named_key(Named::kDeleteKey, 2);
    case KEY_BACKSPACE:
      return keys::kBackspace;
    case KEY_ENTER:
      return keys::kEnter;
    case KEY_BTAB:
      return keys::extended(keys::kShiftTab);
    default:
      return std::nullopt;
  }
}

// F1-F12 come as F1-F12, with Shift as F13-F24, Ctrl as F25-F36,
// Ctrl-Shift as F37-F48 and Alt as F49-F60.
std::optional<keys::KeyEvent> function_code(int code) {
  if (code < KEY_F(1) || code > KEY_F(60)) return std::nullopt;
  constexpr int kModifiers[] = {1, 2, 5, 6, 3};
  const int n = code - KEY_F(1);
  return keys::function_key(n % 12 + 1, kModifiers[n / 12]);
}

// Modified keys the library knows only by extended names, such as "kUP5".
std::optional<keys::KeyEvent> extended_name_code(int code) {
  const char* name = keyname(code);
  if (name == nullptr) return std::nullopt;
  const std::string_view n(name);
  if (n.size() < 3 || n.back() < '2' || n.back() > '8') return std::nullopt;
  const int modifier = n.back() - '0';
  const std::string_view base = n.substr(0, n.size() - 1);
  using keys::Named;
  constexpr struct {
    std::string_view name;
    Named key;
  } kNames[] = {{"kUP", Named::kUpArrow},    {"kDN", Named::kDownArrow},
                {"kLFT", Named::kLeftArrow}, {"kRIT", Named::kRightArrow},
                {"kHOM", Named::kHomeKey},   {"kEND", Named::kEndKey},
                {"kPRV", Named::kPageUp},    {"kNXT", Named::kPageDown},
                {"kIC", Named::kInsertKey},  {"kDC", Named::kDeleteKey}};
  for (const auto& entry : kNames) {
    if (entry.name == base) return keys::named_key(entry.key, modifier);
  }
  return std::nullopt;
}

class CursesTerminal : public Terminal {
 public:
  explicit CursesTerminal(SCREEN* screen);
  ~CursesTerminal() override { restore(); }
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int video_mode() const override { return palette_ == Palette::kMonochrome ? 7 : 3; }
  void present(const ScreenType& screen, const CursorState& cursor) override;
  keys::KeyEvent wait_key() override;
  bool key_waiting() override;
  void bottom_row_notice(bool shown) override { bottom_row_notice_ = shown; }
  void keep_lines(bool on) override { keeping_lines_ = on; }
  void text_out(std::string_view cp437_bytes) override;
  void cells_out(std::string_view cp437_bytes) override;
  void line_end() override {
    if (keeping_lines_) kept_lines_ += '\n';
  }
  void restore() override;
  // A line for standard error once the screen is given back.
  void say_when_restored(std::string line) { restored_note_ = std::move(line); }

 private:
  const ScreenType& shown_screen() const { return screens_[static_cast<size_t>(shown_index_)]; }
  const ScreenType& wanted_screen() const {
    return screens_[static_cast<size_t>(1 - shown_index_)];
  }
  // The screen of the last present as the console gave it.
  ScreenType last_given() const;
  void draw_cell(int row, int column, const ScreenRow& cells);
  std::optional<chtype> plain_cell(const ScreenRow& cells, int column) const;
  void draw_row(int row, bool whole);
  void draw();
  void set_cursor_visibility(int visibility);
  void place_cursor();
  bool too_small() const;
  bool one_row_short() const { return LINES < kScreenRows; }
  void draw_size_notice();
  void drop_keys_while_too_small();
  int read(wint_t& ch, bool wait);
  int hand_over_input();
  // Turns what the library read into keys, appended to `ahead_`.
  void take(int status, wint_t ch);
  void after_escape();
  void read_sequence(char introducer);

  SCREEN* screen_;
  bool active_ = true;
  bool utf8_ = false;
  Palette palette_ = Palette::kMonochrome;
  // Each attribute byte's style in the palette, and its attributes and
  // colour pair as the library's bits: looked up for every cell drawn.
  std::array<CellStyle, 256> styles_{};
  std::array<chtype, 256> style_bits_{};
  // Two screens in turn, as the terminal's rows show them (row 25 may stand
  // in for row 24): the one shown, and the other, into which a present
  // copies the console's screen and which it then takes as the one shown.
  // No screen is copied but the console's.
  std::array<ScreenType, 2> screens_{};
  int shown_index_ = 0;
  int last_index_ = 0;        // the screen of the last present, drawn or not
  bool row_covered_ = false;  // row 25 stood in for row 24 in it
  ScreenRow covered_row_{};   // the console's row 24 then
  bool bottom_row_notice_ = false;
  CursorState cursor_{};
  bool redraw_all_ = true;
  int cursor_visibility_ = -1;        // as last set; -1 before the first present
  std::deque<keys::KeyEvent> ahead_;  // keys read while looking ahead
  std::string restored_note_;
  bool keeping_lines_ = false;
  std::string kept_lines_;  // UTF-8 (or ASCII), written to standard output once restored
};

// Control bytes are dropped: the lines are written again as plain text.
void CursesTerminal::text_out(std::string_view cp437_bytes) {
  if (!keeping_lines_) return;
  for (const char c : cp437_bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 10) {
      kept_lines_ += '\n';
    } else if (byte < 32) {
      continue;
    } else if (utf8_) {
      cp437::append_utf8(kept_lines_, cp437::glyph(byte));
    } else {
      kept_lines_ += ascii_glyph(byte).ascii;
    }
  }
}

void CursesTerminal::cells_out(std::string_view cp437_bytes) {
  if (!keeping_lines_) return;
  for (const char c : cp437_bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (utf8_) {
      cp437::append_utf8(kept_lines_, cp437::glyph(byte));
    } else {
      kept_lines_ += ascii_glyph(byte).ascii;
    }
  }
}

CursesTerminal::CursesTerminal(SCREEN* screen) : screen_(screen) {
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // A refresh is written whole: no look at the input between rows.
  typeahead(-1);
  intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(keys::kEscapeDelayMs);
  for (const auto& fallback : kKeyFallbacks) {
    if (key_defined(fallback.sequence) == 0) define_key(fallback.sequence, fallback.code);
  }
  palette_ = choose_palette();
  if (palette_ != Palette::kMonochrome) define_pairs(palette_);
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellStyle style = cell_style(static_cast<uint8_t>(attribute), palette_);
    styles_[static_cast<size_t>(attribute)] = style;
    style_bits_[static_cast<size_t>(attribute)] = style_attributes(style) | COLOR_PAIR(style.pair);
  }
  // Until the screen has once been left and resumed, the library takes
  // itself to be used by a low-level program and writes its buffer out at
  // every cursor move: about 40 writes a page. Leaving and resuming here,
  // before anything is drawn, makes every refresh one write.
  endwin();
  refresh();
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  curs_set(1);
  endwin();
  delscreen(screen_);
  if (!kept_lines_.empty()) {
    if (kept_lines_.back() != '\n') kept_lines_ += '\n';
    std::fputs(kept_lines_.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!restored_note_.empty()) std::fputs(restored_note_.c_str(), stderr);
}

void CursesTerminal::draw_cell(int row, int column, const ScreenRow& cells) {
  const screen_cell_record& cell = cells[static_cast<size_t>(column)];
  const CellStyle& style = styles_[cell.attribute];
  const ShownGlyph g = style.invisible ? ShownGlyph{} : shown_glyph(cells, column, utf8_);
  if (g.kind == ShownGlyph::Kind::kSkip) return;
  attr_t attributes = style_attributes(style);
  if (g.bold) attributes |= A_BOLD;
  if (g.underline) attributes |= A_UNDERLINE;
  if (g.kind == ShownGlyph::Kind::kPiece) {
    mvaddch(row, column, line_piece(g.piece) | attributes | COLOR_PAIR(style.pair));
  } else if (utf8_) {
    // Marks go with the character only where the C library agrees they take
    // no column, so the row never shifts.
    wchar_t text[4] = {static_cast<wchar_t>(g.ch), L'\0', L'\0', L'\0'};
    size_t n = 1;
    for (const char32_t mark : cell.marks) {
      if (mark != 0 && ::wcwidth(static_cast<wchar_t>(mark)) == 0) {
        text[n++] = static_cast<wchar_t>(mark);
      }
    }
    cchar_t wide;
    setcchar(&wide, text, attributes, static_cast<short>(style.pair), nullptr);
    mvadd_wch(row, column, &wide);
  } else {
    mvaddch(row, column, static_cast<chtype>(g.ch) | attributes | COLOR_PAIR(style.pair));
  }
}

// A row that holds a wide character anywhere is drawn whole when it changes:
// drawing one half of a wide character disturbs the other.
bool has_wide(const ScreenRow& row) {
  return std::any_of(row.begin(), row.end(), [](const auto& cell) { return cell.span != 1; });
}

// A cell that shows a printable ASCII character with no mark on it, as the
// library stores it. Runs of such cells go to the library in one call that
// copies them as they are: what one call a cell would leave, at a fraction
// of the cost (most of a page's refresh was spent cell by cell in the
// library's character handling).
std::optional<chtype> CursesTerminal::plain_cell(const ScreenRow& cells, int column) const {
  const screen_cell_record& cell = cells[static_cast<size_t>(column)];
  const CellStyle& style = styles_[cell.attribute];
  // Marks are drawn with their character only in a UTF-8 locale.
  if (utf8_ &&
      std::any_of(cell.marks.begin(), cell.marks.end(), [](char32_t m) { return m != 0; })) {
    return std::nullopt;
  }
  chtype ch = ' ';
  if (!style.invisible) {
    // A code page 437 byte of the ASCII range shows as itself either way.
    const bool ascii_byte =
        cell.unicode == 0 && cell.span == 1 && cell.cp437 >= 0x20 && cell.cp437 <= 0x7E;
    const ShownGlyph g = ascii_byte ? ShownGlyph{ShownGlyph::Kind::kCharacter, cell.cp437}
                                    : shown_glyph(cells, column, utf8_);
    if (g.kind != ShownGlyph::Kind::kCharacter || g.ch < 0x20 || g.ch > 0x7E) return std::nullopt;
    ch = static_cast<chtype>(g.ch);
    if (cell.overstrike == kBold) ch |= A_BOLD;
    if (cell.overstrike == kUnderline) ch |= A_UNDERLINE;
  }
  return ch | style_bits_[cell.attribute];
}

// The changed cells of row `r` (all of them when `whole`): runs of plain
// cells in one call each, any other cell by itself.
void CursesTerminal::draw_row(int r, bool whole) {
  const ScreenRow& wanted = wanted_screen()[static_cast<size_t>(r)];
  const ScreenRow& shown = shown_screen()[static_cast<size_t>(r)];
  std::array<chtype, kScreenColumns + 1> run{};
  int run_start = 0;
  int run_length = 0;
  const auto put_run = [&] {
    if (run_length > 0) mvaddchnstr(r, run_start, run.data(), run_length);
    run_length = 0;
  };
  for (int c = 0; c < kScreenColumns; ++c) {
    if (!whole && shown[static_cast<size_t>(c)] == wanted[static_cast<size_t>(c)]) {
      put_run();
      continue;
    }
    if (const std::optional<chtype> plain = plain_cell(wanted, c)) {
      if (run_length == 0) run_start = c;
      run[static_cast<size_t>(run_length++)] = *plain;
      continue;
    }
    put_run();
    draw_cell(r, c, wanted);
  }
  put_run();
}

void CursesTerminal::draw() {
  if (redraw_all_) erase();
  const int rows = std::min(LINES, kScreenRows);
  for (int r = 0; r < rows; ++r) {
    const ScreenRow& wanted = wanted_screen()[static_cast<size_t>(r)];
    const ScreenRow& shown = shown_screen()[static_cast<size_t>(r)];
    if (!redraw_all_ && wanted == shown) continue;
    if (has_wide(wanted) || has_wide(shown)) {
      for (int c = 0; c < kScreenColumns; ++c) draw_cell(r, c, wanted);
    } else {
      draw_row(r, redraw_all_);
    }
  }
  shown_index_ = 1 - shown_index_;
  last_index_ = shown_index_;
  redraw_all_ = false;
}

void CursesTerminal::set_cursor_visibility(int visibility) {
  if (visibility == cursor_visibility_) return;
  curs_set(visibility);
  leaveok(stdscr, visibility == 0);
  cursor_visibility_ = visibility;
}

// On a terminal one row short the cursor follows row 25 onto row 24 when
// that row stands in; on a row not shown it is hidden.
void CursesTerminal::place_cursor() {
  int row = cursor_.row;
  bool visible = cursor_.visible;
  if (one_row_short() && row >= kScreenRows - 1) {
    if (bottom_row_notice_ == (row == kScreenRows)) {
      row = kScreenRows - 1;
    } else {
      visible = false;
    }
  }
  set_cursor_visibility(visible ? 1 : 0);
  if (visible) move(row - 1, cursor_.column - 1);
}

bool CursesTerminal::too_small() const {
  return LINES < kScreenRows - 1 || COLS < kScreenColumns;
}

// The screen is drawn whole once the terminal is big enough again.
void CursesTerminal::draw_size_notice() {
  erase();
  int row = 0;
  for (const std::string& line : size_notice(COLS, LINES)) mvaddstr(row++, 0, line.c_str());
  set_cursor_visibility(0);
  redraw_all_ = true;
}

ScreenType CursesTerminal::last_given() const {
  ScreenType given = screens_[static_cast<size_t>(last_index_)];
  if (row_covered_) given[kScreenRows - 2] = covered_row_;
  return given;
}

void CursesTerminal::present(const ScreenType& screen, const CursorState& cursor) {
  if (!active_) return;
  last_index_ = 1 - shown_index_;
  ScreenType& wanted = screens_[static_cast<size_t>(last_index_)];
  wanted = screen;
  row_covered_ = one_row_short() && bottom_row_notice_;
  if (row_covered_) {
    covered_row_ = screen[kScreenRows - 2];
    wanted[kScreenRows - 2] = screen[kScreenRows - 1];
  }
  cursor_ = cursor;
  if (too_small()) {
    draw_size_notice();
  } else {
    draw();
    place_cursor();
  }
  refresh();
}

// While the notice shows, only the keys that leave reach the program.
void CursesTerminal::drop_keys_while_too_small() {
  if (!too_small()) return;
  std::erase_if(ahead_, [](keys::KeyEvent k) { return k != keys::kEscape && k != keys::kCtrlC; });
}

// Waits until the terminal has input, or a signal was noted. A signal that
// is held (or a window size change) reads as false: look again.
static bool input_ready() {
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}};
  if (poll(p, p[1].fd >= 0 ? 2 : 1, -1) < 0) return false;
  if (p[1].revents & POLLIN) {
    signals::drain_wake_fd();
    signals::check();
  }
  return p[0].revents != 0;
}

int CursesTerminal::read(wint_t& ch, bool wait) {
  nodelay(stdscr, TRUE);
  if (!wait) return get_wch(&ch);
  for (;;) {
    // First what curses already holds (typed ahead, a resize), then a wait
    // that a signal can always interrupt.
    nodelay(stdscr, TRUE);
    int status = get_wch(&ch);
    if (status != ERR) return status;
    signals::check();
    if (!input_ready()) continue;
    const int handed = hand_over_input();
    if (handed < 0) return ERR;         // the terminal is gone
    if (handed == 0) signals::check();  // ends the run when a signal interrupted the read
  }
}

// What has arrived, in one read, handed to the library in the order it came:
// the library decodes it from its own queue exactly as it would have read it
// from the terminal, where it takes a byte and a look at the input at a time
// (seven system calls for PgDn's four bytes). Called only when the library
// holds nothing: its read has just found no input. The library's queue gives
// back the byte pushed last first. 1: bytes handed over; 0: nothing yet (the
// read was interrupted); -1: the terminal is gone.
int CursesTerminal::hand_over_input() {
  unsigned char bytes[32];
  const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) return -1;
  for (ssize_t i = n; i-- > 0;) ungetch(bytes[i]);
  return 1;
}

void CursesTerminal::after_escape() {
  wint_t ch;
  const int status = read(ch, false);
  if (status == OK && (ch == '[' || ch == 'O')) return read_sequence(static_cast<char>(ch));
  if (status == OK && ch < 128) {
    if (const auto alt = keys::alt_key(static_cast<unsigned char>(ch))) {
      ahead_.push_back(*alt);
      return;
    }
  }
  ahead_.push_back(keys::kEscape);
  if (status != ERR) take(status, ch);  // Escape and then another key: both count
}

// A sequence the terminal description does not name: decoded here, so that
// its bytes never arrive as stray characters.
void CursesTerminal::read_sequence(char introducer) {
  keys::KeyDecoder decoder(keys::Source::kTerminal);
  const char start[] = {'\x1b', introducer};
  decoder.feed(std::string_view(start, 2));
  for (;;) {
    while (const auto k = decoder.next(false)) ahead_.push_back(*k);
    if (!decoder.holds_bytes()) return;
    wint_t ch;
    const int status = read(ch, false);
    if (status == OK && ch < 128) {
      const char c = static_cast<char>(ch);
      decoder.feed(std::string_view(&c, 1));
      continue;
    }
    while (const auto k = decoder.next(true)) ahead_.push_back(*k);
    if (status != ERR) take(status, ch);
    return;
  }
}

void CursesTerminal::take(int status, wint_t ch) {
  if (status == KEY_CODE_YES) {
    const int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      redraw_all_ = true;
      present(last_given(), cursor_);
    } else if (auto k = named_code(code)) {
      ahead_.push_back(*k);
    } else if (auto f = function_code(code)) {
      ahead_.push_back(*f);
    } else if (auto e = extended_name_code(code)) {
      ahead_.push_back(*e);
    }
  } else if (ch == 27) {
    after_escape();
  } else if (ch < 128) {
    ahead_.push_back(keys::plain_key(static_cast<unsigned char>(ch), keys::Source::kTerminal));
  } else {
    ahead_.push_back(cp437::from_unicode_or_question(static_cast<char32_t>(ch)));
  }
}

keys::KeyEvent CursesTerminal::wait_key() {
  while (ahead_.empty()) {
    if (!active_) return keys::kEscape;
    wint_t ch;
    const int status = read(ch, true);
    if (status == ERR) return keys::kEscape;
    take(status, ch);
    drop_keys_while_too_small();
  }
  const keys::KeyEvent k = ahead_.front();
  ahead_.pop_front();
  return k;
}

bool CursesTerminal::key_waiting() {
  while (ahead_.empty() && active_) {
    wint_t ch;
    const int status = read(ch, false);
    if (status == ERR) {
      signals::check();
      break;
    }
    take(status, ch);
    drop_keys_while_too_small();
  }
  return !ahead_.empty();
}

struct Opening {
  std::unique_ptr<CursesTerminal> terminal;
  bool type_known = false;  // the terminal type has a terminfo entry
};

// `type` null: the type TERM names.
Opening open_curses(const char* type) {
  SCREEN* screen = newterm(type, stdout, stdin);
  if (screen == nullptr) return {};
  // Without cursor addressing there is no full screen to draw.
  const char* addressing = tigetstr(const_cast<char*>("cup"));
  if (addressing == nullptr || addressing == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    return {nullptr, true};
  }
  return {std::make_unique<CursesTerminal>(screen), true};
}

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal() {
  std::setlocale(LC_CTYPE, "");
  return open_curses(nullptr).terminal;
}

std::unique_ptr<Terminal> make_curses_terminal_with_stand_in() {
  std::setlocale(LC_CTYPE, "");
  Opening opening = open_curses(nullptr);
  if (opening.type_known) return std::move(opening.terminal);
  const char* term = std::getenv("TERM");
  for (const char* stand_in : {"xterm-256color", "xterm", "vt100"}) {
    opening = open_curses(stand_in);
    if (!opening.terminal) continue;
    // TERM is anyone's text: it is shown, never sent.
    opening.terminal->say_when_restored(
        "zelmor: TERM=" + shown_text(term ? term : "", ShownCharset::kUtf8) +
        " has no terminfo entry here; used " + stand_in + "\n");
    return std::move(opening.terminal);
  }
  return nullptr;
}

}  // namespace zelmor

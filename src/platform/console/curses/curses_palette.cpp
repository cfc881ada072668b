// Palette and attributes; see curses_palette.h.
#include "platform/console/curses/curses_palette.h"

#include <cstdlib>

namespace zelmor::curses_palette {
namespace {

bool no_color_requested() {
  // A variable that is set but empty does not turn colours off.
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

Palette choose_palette() {
  // The order matters: with NO_COLOR set, start_color() is never called, and COLORS and
  // COLOR_PAIRS hold usable values only after it has succeeded.
  if (no_color_requested() || !has_colors() || start_color() == ERR) return Palette::kMonochrome;
  // COLOR_PAIRS counts pair 0 as well, so the highest usable pair is COLOR_PAIRS - 1; hence the
  // strict comparison. A terminal with 16 colours but too few pairs can still get the eight-colour
  // palette.
  if (COLORS >= 16 && COLOR_PAIRS > last_pair(Palette::kSixteen)) return Palette::kSixteen;
  if (COLORS >= 8 && COLOR_PAIRS > last_pair(Palette::kEight)) return Palette::kEight;
  return Palette::kMonochrome;
}

}  // namespace

Palette choose() {
  const Palette palette = choose_palette();
  // Sets what pair 0 looks like, which init_pair() does not do. It has to follow start_color(),
  // called in choose_palette().
  if (palette == Palette::kEight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  return palette;
}

void define_pair(int pair, Palette palette) {
  // Pair 0 belongs to the library, and pairs past the palette's last one have no colours to look
  // up.
  if (pair < 1 || pair > last_pair(palette)) return;
  const PairColours c = pair_colours(pair, palette);
  init_pair(static_cast<short>(pair), static_cast<short>(c.foreground),
            static_cast<short>(c.background));
}

attr_t attributes_of(const CellStyle& style) {
  // Colour is not included: the caller adds the COLOR_PAIR bits itself.
  attr_t a = A_NORMAL;
  if (style.bold) a |= A_BOLD;
  if (style.blink) a |= A_BLINK;
  if (style.reverse) a |= A_REVERSE;
  if (style.underline) a |= A_UNDERLINE;
  return a;
}

// The ACS_ names read a table the library fills when the terminal is set up, so this works only
// after that and cannot become a constant table.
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
      // The library names a tee by the side its stem is on, LinePiece by the way its arm points,
      // so right pairs with left and down with top.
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

}  // namespace zelmor::curses_palette

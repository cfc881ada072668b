// Character widths come from the C library (wcwidth), the same table the
// terminal library draws by, so a drawn row never shifts.
#include "platform/console/cell_glyph.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

#include "platform/console/cp437.h"

namespace zelmor {
namespace {

int terminal_width(char32_t ch) {
  return ::wcwidth(static_cast<wchar_t>(ch));
}

// A code point the terminal draws in exactly the columns the cell claims.
bool draws_as_span(const ScreenRow& row, int column) {
  const screen_cell_record& cell = row[static_cast<size_t>(column)];
  if (cell.unicode == 0 || (cell.span != 1 && cell.span != 2)) return false;
  if (cell.span == 2 && column + 1 >= kScreenColumns) return false;
  return terminal_width(cell.unicode) == cell.span;
}

ShownGlyph fallback(uint8_t byte, bool utf8) {
  if (utf8) return {ShownGlyph::Kind::kCharacter, cp437::glyph(byte)};
  const AsciiGlyph g = ascii_glyph(byte);
  const auto kind =
      g.piece == LinePiece::kNone ? ShownGlyph::Kind::kCharacter : ShownGlyph::Kind::kPiece;
  return {kind, static_cast<char32_t>(static_cast<unsigned char>(g.ascii)), g.piece};
}

ShownGlyph character(const ScreenRow& row, int column, bool utf8) {
  const screen_cell_record& cell = row[static_cast<size_t>(column)];
  if (utf8 && cell.span == 0 && column > 0 && row[static_cast<size_t>(column - 1)].span == 2 &&
      draws_as_span(row, column - 1)) {
    return {ShownGlyph::Kind::kSkip, 0, LinePiece::kNone, 0};
  }
  if (utf8 && draws_as_span(row, column)) {
    return {ShownGlyph::Kind::kCharacter, cell.unicode, LinePiece::kNone, cell.span};
  }
  return fallback(cell.cp437, utf8);
}

}  // namespace

ShownGlyph shown_glyph(const ScreenRow& row, int column, bool utf8) {
  ShownGlyph g = character(row, column, utf8);
  const uint8_t overstrike = row[static_cast<size_t>(column)].overstrike;
  g.bold = overstrike == kBold;
  g.underline = overstrike == kUnderline;
  return g;
}

std::string row_as_text(const ScreenRow& row, bool utf8) {
  std::string text;
  size_t shown = 0;  // length up to the last character that is not a blank
  for (int column = 0; column < kScreenColumns; ++column) {
    const ShownGlyph g = shown_glyph(row, column, utf8);
    if (g.kind == ShownGlyph::Kind::kSkip) continue;
    cp437::append_utf8(text, g.ch);
    for (const char32_t mark : row[static_cast<size_t>(column)].marks) {
      if (utf8 && mark != 0 && terminal_width(mark) == 0) cp437::append_utf8(text, mark);
    }
    if (g.ch != U' ') shown = text.size();
  }
  text.resize(shown);
  return text;
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace zelmor

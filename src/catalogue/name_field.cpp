// The cells come from the text layer's model of a shown cell, as a stored
// text's do; the cut keeps room for the "…" a name too long ends with, so a
// wide character never straddles the field's end.
#include "catalogue/name_field.h"

#include <optional>
#include <span>
#include <string>

#include "platform/console/cp437.h"
#include "platform/console/shown_text.h"
#include "text/shown_cells.h"

namespace zelmor {
namespace {

constexpr char32_t kCutMark = 0x2026;  // …

std::vector<ShownCell> glyphs_of(const std::string& utf8, int& cells_needed) {
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  std::vector<ShownCell> glyphs;
  cells_needed = 0;
  CellReader reader(bytes, TextEncoding::kUtf8);
  while (const std::optional<ShownCell> cell = reader.next()) {
    if (cell->role != CharRole::kGlyph) continue;
    glyphs.push_back(*cell);
    cells_needed += cell->width;
  }
  return glyphs;
}

}  // namespace

std::vector<screen_cell_record> name_field_cells(std::string_view name, int width, uint8_t attr) {
  int needed = 0;
  std::vector<ShownCell> glyphs = glyphs_of(shown_text(name, ShownCharset::kUtf8), needed);
  if (needed > width) {
    while (!glyphs.empty() && needed > width - 1) {
      needed -= glyphs.back().width;
      glyphs.pop_back();
    }
    glyphs.push_back(ShownCell{.code = kCutMark, .role = CharRole::kGlyph, .width = 1});
  }
  std::vector<screen_cell_record> cells;
  for (const ShownCell& glyph : glyphs) {
    cells.push_back(screen_cell_record{cp437::from_unicode_or_question(glyph.code), attr,
                                       glyph.code < 0x80 ? 0 : glyph.code, glyph.width});
    cells.back().marks = glyph.marks;
    if (glyph.width == 2) cells.push_back(screen_cell_record{' ', attr, 0, 0});
  }
  cells.resize(static_cast<size_t>(width), screen_cell_record{' ', attr});
  return cells;
}

}  // namespace zelmor

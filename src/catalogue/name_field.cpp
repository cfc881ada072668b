// Characters are laid out one at a time; the cut keeps room for the "…" a
// name too long ends with, so a wide character never straddles the field's end.
#include "catalogue/name_field.h"

#include <string>

#include "platform/console/cell_width.h"
#include "platform/console/cp437.h"
#include "platform/console/shown_text.h"
#include "platform/console/unicode.h"

namespace zelmor {
namespace {

constexpr char32_t kEllipsis = 0x2026;

screen_cell_record cell_of(char32_t ch, uint8_t width, uint8_t attr) {
  if (ch < 0x80) return screen_cell_record{static_cast<uint8_t>(ch), attr};
  return screen_cell_record{cp437::from_unicode_or_question(ch), attr, ch, width};
}

std::u32string characters_of(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    const cp437::Utf8Char next = cp437::decode_utf8(utf8);
    const bool ok = next.status == cp437::Utf8Char::Status::kOk;
    out += ok ? next.ch : char32_t{0xFFFD};
    utf8.remove_prefix(ok ? next.length : 1);
  }
  return out;
}

int cells_needed(std::u32string_view characters) {
  int cells = 0;
  for (const char32_t ch : characters) cells += cell_width(ch);
  return cells;
}

}  // namespace

std::vector<screen_cell_record> name_field_cells(std::string_view name, int width, uint8_t attr) {
  std::vector<screen_cell_record> cells;
  const std::u32string characters = characters_of(shown_text(name, ShownCharset::kUtf8));
  const bool cut = cells_needed(characters) > width;
  const int room = cut ? width - 1 : width;
  for (const char32_t ch : characters) {
    const uint8_t w = cell_width(ch);
    if (w == 0) {
      if (!cells.empty() && unicode::is_mark(ch)) {
        add_mark(cells.back().span == 0 ? cells[cells.size() - 2] : cells.back(), ch);
      }
      continue;
    }
    if (static_cast<int>(cells.size()) + w > room) break;
    cells.push_back(cell_of(ch, w, attr));
    if (w == 2) cells.push_back(screen_cell_record{' ', attr, 0, 0});
  }
  if (cut) cells.push_back(cell_of(kEllipsis, 1, attr));
  cells.resize(static_cast<size_t>(width), screen_cell_record{' ', attr});
  return cells;
}

}  // namespace zelmor

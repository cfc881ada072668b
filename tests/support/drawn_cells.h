// The two sides of the model of a shown cell, for the cell table test and
// the layout fuzz target: the cells the reader draws on a text's first page,
// and the cells the text layer's model gives the search, as the page must
// draw them. A text that fits on its first page must give the same cells,
// one for one, with each drawn cell's offset inside its model cell's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/screen.h"
#include "text/block_loader.h"
#include "text/memory_text_source.h"
#include "text/shown_cells.h"
#include "viewer/renderer.h"

namespace zelmor::test {

// One cell as the page shows it, or as the model says the page must.
struct Cell {
  char32_t code;
  uint8_t width;
  uint8_t style;
  std::array<char32_t, 2> marks;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Cell& c) {
  os << "U+" << std::hex << uint32_t(c.code) << " width " << int(c.width) << " style "
     << int(c.style);
  for (const char32_t m : c.marks) {
    if (m != 0) os << " mark U+" << uint32_t(m);
  }
  return os << std::dec;
}

struct DrawnCell {
  Cell cell;
  int64_t offset;
};

// The first page drawn: every cell the page wrote, row after row, and
// whether the whole text is on it; none when a block could not be read.
struct DrawnPage {
  std::vector<DrawnCell> cells;
  bool whole_text = false;
};

inline std::optional<DrawnPage> draw_first_page(const std::string& text, TextEncoding encoding) {
  MemoryTextSource source(std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<uint8_t> buffer(kBlockSize);
  BlockLoader blocks(source, buffer, static_cast<int32_t>(text.size()));
  if (blocks.open() != 0 || blocks.load(1) != 0) return std::nullopt;
  Renderer renderer(blocks);
  renderer.set_encoding(encoding);
  ScreenType screen{};
  if (renderer.render_page(PageStart{}, false, &screen) != 0) return std::nullopt;
  DrawnPage page;
  page.whole_text = renderer.at_end_of_file();
  for (int index = 0; index < kScreenRows * kScreenColumns; ++index) {
    const screen_cell_record& c = screen[index / kScreenColumns][index % kScreenColumns];
    if (renderer.cell_offset(index) < 0 || c.span == 0) continue;
    const char32_t code = c.unicode != 0   ? c.unicode
                          : c.cp437 < 0x80 ? char32_t{c.cp437}
                                           : cp437::to_unicode(c.cp437);
    page.cells.push_back({Cell{code, c.span, c.overstrike, c.marks}, renderer.cell_offset(index)});
  }
  return page;
}

inline std::vector<ShownCell> all_cells(const std::string& text, TextEncoding encoding) {
  std::vector<ShownCell> cells;
  CellReader reader({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, encoding);
  while (const std::optional<ShownCell> cell = reader.next()) cells.push_back(*cell);
  return cells;
}

// The model's cells that take a place on the page: the glyphs, and the
// controls and unmatched bytes 8 that show as blanks.
inline std::vector<ShownCell> placed_cells(const std::string& text, TextEncoding encoding) {
  std::vector<ShownCell> cells = all_cells(text, encoding);
  std::erase_if(cells, [](const ShownCell& c) {
    return c.role != CharRole::kGlyph && c.role != CharRole::kBlank;
  });
  return cells;
}

inline Cell as_drawn(const ShownCell& c) {
  if (c.role != CharRole::kGlyph) return Cell{' ', 1, kPlain, {}};
  return Cell{c.code, c.width, c.style, c.marks};
}

inline bool drawn_as_modelled(const DrawnCell& drawn, const ShownCell& model) {
  return drawn.cell == as_drawn(model) && drawn.offset >= static_cast<int64_t>(model.begin) &&
         drawn.offset < static_cast<int64_t>(model.end);
}

// Whether a page drew exactly the model's cells.
inline bool all_drawn_as_modelled(const std::vector<DrawnCell>& drawn,
                                  const std::vector<ShownCell>& model) {
  if (drawn.size() != model.size()) return false;
  for (size_t k = 0; k < drawn.size(); ++k) {
    if (!drawn_as_modelled(drawn[k], model[k])) return false;
  }
  return true;
}

}  // namespace zelmor::test

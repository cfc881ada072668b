// Fuzzes the counting layout against the drawing layout: the input's first
// byte picks the encoding (bit 0: UTF-8; else bit 4: Latin-1; else code page
// 437) and how far the rest is cycled out (one input in eight past the first
// block's end, so runs meet a block end at any place); both layouts must give
// the same start, block, position and column, for every page. A text that
// fits on its first page must also draw there, one for one, the cells the
// text layer's model gives the search. A difference is a finding (abort).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/drawn_cells.h"
#include "support/layout_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const zelmor::TextEncoding encoding = data[0] & 1      ? zelmor::TextEncoding::kUtf8
                                        : data[0] & 0x10 ? zelmor::TextEncoding::kLatin1
                                                         : zelmor::TextEncoding::kCp437;
  // One input in eight runs past the first block's end, near it.
  const bool past_block = (data[0] & 0xE0) == 0xE0;
  const size_t length = (size - 1) * (1 + (data[0] >> 1) % 4) +
                        (past_block ? zelmor::kBlockSize - 256 + 2 * (data[0] & 0x1F) : 0);
  std::vector<uint8_t> text(length);
  for (size_t i = 0; i < length; ++i) text[i] = data[1 + i % (size - 1)];
  using zelmor::test::Layout;
  if (zelmor::test::layout_pages(text, encoding, Layout::kDrawing) !=
      zelmor::test::layout_pages(text, encoding, Layout::kCounting)) {
    std::abort();
  }
  const std::string bytes(text.begin(), text.end());
  if (const auto page = zelmor::test::draw_first_page(bytes, encoding); page && page->whole_text) {
    if (!zelmor::test::all_drawn_as_modelled(page->cells,
                                             zelmor::test::placed_cells(bytes, encoding))) {
      std::abort();
    }
  }
  return 0;
}

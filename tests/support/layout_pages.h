// The page starts of a whole text, found by the drawing layout (every page
// rendered into a screen, byte by byte) or by the counting layout (no
// screen: runs of one-cell bytes stepped over in bulk, line ends, tabs and
// whole letters on a short path). The two must agree on every page; the
// differential test and the layout fuzz target compare them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/screen.h"
#include "text/block_loader.h"
#include "text/memory_text_source.h"
#include "text/text_encoding.h"
#include "viewer/renderer.h"

namespace zelmor::test {

enum class Layout : uint8_t { kDrawing, kCounting };

// Every page start from page 1 to the last page, at most `most_pages`;
// empty when a block could not be read.
inline std::vector<PageStart> layout_pages(const std::vector<uint8_t>& text, TextEncoding encoding,
                                           Layout layout, size_t most_pages = 1000) {
  MemoryTextSource source(text);
  std::vector<uint8_t> buffer(kBlockSize);
  BlockLoader blocks(source, buffer, static_cast<int32_t>(text.size()));
  if (blocks.open() != 0 || blocks.load(1) != 0) return {};
  Renderer renderer(blocks);
  renderer.set_encoding(encoding);
  ScreenType screen{};
  ScreenType* target = layout == Layout::kDrawing ? &screen : nullptr;
  std::vector<PageStart> starts{PageStart{}};
  for (;;) {
    if (renderer.render_page(starts.back(), starts.size() > 1, target) != 0) return {};
    if (renderer.at_end_of_file() || starts.size() == most_pages) return starts;
    starts.push_back(renderer.next_page_start());
  }
}

}  // namespace zelmor::test

// The library search; see catalogue_search.h. Every entry is tested on each
// search, so the count on row 25 is exact; a text is read through the
// viewer's own search, block by block in the copy buffer.
#include "catalogue/catalogue_search.h"

#include <optional>
#include <span>
#include <string_view>

#include "text/block_loader.h"
#include "text/container_text_source.h"
#include "text/text_encoding.h"
#include "text/text_search.h"
#include "viewer/line_prompt.h"

namespace zelmor {
namespace {

bool holds(const SearchPattern& pattern, std::string_view cp437) {
  return pattern.find_in({reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size()})
      .has_value();
}

// A text that cannot be read counts as not holding the search.
bool text_holds(const Container& container, CopyBuffer& buffer, int k, const std::string& typed) {
  const Entry& entry = container.entry(k);
  ContainerTextSource source(container, k);
  BlockLoader blocks(source, buffer.span(), entry.size);
  int16_t error = blocks.open();
  if (error == 0 && entry.size > 0) error = blocks.load(1);
  if (error != 0 || entry.size <= 0) {
    blocks.close();
    return false;
  }
  const SearchPattern pattern(typed, detect_encoding(blocks.bytes()));
  const bool found = find_next(blocks, pattern, 0, error).has_value();
  blocks.close();
  return found && error == 0;
}

}  // namespace

void search_catalogue(Console& console, const Container& container, CopyBuffer& buffer,
                      CatalogueState& state) {
  const std::optional<std::string> typed = read_prompt(console, '/', printable_key);
  if (!typed) return;
  if (!typed->empty()) state.last_search = *typed;
  if (state.last_search.empty()) return;
  const SearchPattern pattern(state.last_search, TextEncoding::kCp437);
  const SearchPattern in_real_names(state.last_search, TextEncoding::kUtf8);
  const int n = container.count();
  int holding = 0;
  int next = 0;
  bool next_in_text = false;
  for (int step = 1; step <= n; ++step) {
    const int k = (state.selected() - 1 + step) % n + 1;  // after the highlighted one, wrapping
    const Entry& entry = container.entry(k);
    const bool in_text = text_holds(container, buffer, k, state.last_search);
    if (!in_text && !holds(pattern, entry.name.str()) && !holds(pattern, entry.description.str()) &&
        !holds(in_real_names, entry.real_name)) {
      continue;
    }
    ++holding;
    if (next == 0) {
      next = k;
      next_in_text = in_text;
    }
  }
  state.found_entry = next_in_text ? next : 0;
  if (next == 0) {
    state.notice = "not found";
    return;
  }
  state.select(next);
  state.notice = std::to_string(holding) + (holding == 1 ? " entry holds " : " entries hold ") +
                 state.last_search;
}

std::string reader_search_for(const CatalogueState& state, int found_entry) {
  return found_entry != 0 && found_entry == state.selected() ? state.last_search : std::string();
}

}  // namespace zelmor

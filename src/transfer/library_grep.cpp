// The library grep; see library_grep.h. Texts are searched in the order of
// the record, through the reader's own reading of a stored text.
#include "transfer/library_grep.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/console/shown_text.h"
#include "store/library_reader.h"
#include "text/block_loader.h"
#include "text/container_text_source.h"
#include "text/shown_cells.h"
#include "text/text_grep.h"
#include "text/text_search.h"
#include "transfer/export_name.h"

namespace zelmor {
namespace {

// The bytes a line shows: without the byte-order mark that opens a text
// (its encoding's mark, which the reader does not show either), without a
// carriage return before the line feed (the line end of a DOS text), and
// without a character the cut of a long line leaves short.
std::span<const uint8_t> shown_bytes(const GrepLine& line) {
  std::span<const uint8_t> bytes = line.bytes;
  constexpr std::array<uint8_t, 3> kByteOrderMark{0xEF, 0xBB, 0xBF};
  if (line.number == 1 && line.encoding == TextEncoding::kUtf8 &&
      bytes.size() >= kByteOrderMark.size() &&
      std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), bytes.begin())) {
    bytes = bytes.subspan(kByteOrderMark.size());
  }
  if (line.cut()) return bytes.first(uncut_length(bytes, line.encoding));
  if (!bytes.empty() && bytes.back() == '\r') return bytes.first(bytes.size() - 1);
  return bytes;
}

}  // namespace

std::string shown_line(const GrepLine& line) {
  std::string shown = shown_text(shown_characters(shown_bytes(line), line.encoding),
                                 ShownCharset::kUtf8, ShownAs::kTextLine);
  if (line.cut()) shown += " [line cut: " + std::to_string(line.length) + " bytes]";
  return shown;
}

LibraryGrep grep_library(const LibraryReader& reader, std::string_view text, std::FILE* out) {
  const std::u32string pattern = SearchPattern::utf8_characters(text);
  std::vector<uint8_t> buffer(kBlockSize);
  LibraryGrep found;
  for (int k = 1; k <= reader.count(); ++k) {
    const Entry& entry = reader.entry(k);
    const std::string name = shown_text(trimmed_name(entry.name.str()), ShownCharset::kCp437);
    ContainerTextSource source(reader, k);
    const GrepResult result =
        grep_text(source, entry.size, buffer, pattern, [&](const GrepLine& line) {
          std::fprintf(out, "%s:%lld:%s\n", name.c_str(), static_cast<long long>(line.number),
                       shown_line(line).c_str());
        });
    found.lines += result.lines;
    if (result.dos_error != 0) {
      found.unreadable = name;
      found.dos_error = result.dos_error;
      return found;
    }
  }
  return found;
}

}  // namespace zelmor

// The library grep; see library_grep.h. Texts are searched in the order of
// the record, through the reader's own reading of a stored text.
#include "transfer/library_grep.h"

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

// A carriage return before the line feed is the line end of a DOS text.
std::span<const uint8_t> without_line_end(const GrepLine& line) {
  if (line.cut()) return line.bytes.first(uncut_length(line.bytes, line.encoding));
  if (!line.bytes.empty() && line.bytes.back() == '\r')
    return line.bytes.first(line.bytes.size() - 1);
  return line.bytes;
}

}  // namespace

std::string shown_line(const GrepLine& line) {
  std::string shown = shown_text(shown_characters(without_line_end(line), line.encoding),
                                 ShownCharset::kUtf8, ShownTabs::kKept);
  if (line.cut()) shown += " [line cut: " + std::to_string(line.length) + " bytes]";
  return shown;
}

LibraryGrep grep_library(const LibraryReader& reader, std::string_view text, std::FILE* out) {
  const std::u32string pattern = SearchPattern::utf8_characters(text);
  std::vector<uint8_t> buffer(kBlockSize);
  LibraryGrep found;
  for (int k = 1; k <= reader.file_count; ++k) {
    const Entry& entry = reader.file_record[k];
    const std::string name = shown_text(trimmed_name(entry.name.str()), ShownCharset::kCp437);
    ContainerTextSource source(reader, entry.offset);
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

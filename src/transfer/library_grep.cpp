// The library grep; see library_grep.h. Texts are searched in the order of
// the record, through the reader's own reading of a stored text.
#include "transfer/library_grep.h"

#include <vector>

#include "platform/console/shown_text.h"
#include "store/library_reader.h"
#include "text/block_loader.h"
#include "text/container_text_source.h"
#include "text/text_grep.h"
#include "text/text_search.h"
#include "transfer/export_name.h"

namespace zelmor {

LibraryGrep grep_library(const LibraryReader& reader, std::string_view text, std::FILE* out) {
  const std::u32string pattern = SearchPattern::utf8_characters(text);
  std::vector<uint8_t> buffer(kBlockSize);
  LibraryGrep found;
  for (int k = 1; k <= reader.file_count; ++k) {
    const Entry& entry = reader.file_record[k];
    const std::string name = shown_text(trimmed_name(entry.name.str()), ShownCharset::kCp437);
    ContainerTextSource source(reader, entry.offset);
    const GrepResult result =
        grep_text(source, entry.size, buffer, pattern, [&](int64_t line, std::string_view bytes) {
          // A carriage return before the line feed is the line end of a DOS text.
          if (bytes.ends_with('\r')) bytes.remove_suffix(1);
          const std::string shown = shown_text(bytes, ShownCharset::kGuess, ShownAs::kTextLine);
          std::fprintf(out, "%s:%lld:%s\n", name.c_str(), static_cast<long long>(line),
                       shown.c_str());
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

// The library grep; see library_grep.h. Texts are searched in the order of
// the record, through the viewer's own reading of a stored text.
#include "shell/library_grep.h"

#include <vector>

#include "platform/console/shown_text.h"
#include "store/exit_code.h"
#include "store/library_reader.h"
#include "transfer/export_name.h"
#include "viewer/block_loader.h"
#include "viewer/container_text_source.h"
#include "viewer/text_grep.h"
#include "viewer/text_search.h"

namespace zelmor {

int grep_library(const OptionLibrary& library, std::string_view text, std::FILE* out,
                 std::FILE* err) {
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, err)) {
    return failed == code_value(ExitCode::kWaitTimedOut) ? failed : 2;
  }
  say_notices(reader, err);
  const std::u32string pattern = SearchPattern::utf8_characters(text);
  std::vector<uint8_t> buffer(kBlockSize);
  int64_t found = 0;
  for (int k = 1; k <= reader.no_files; ++k) {
    const Entry& entry = reader.file_record[k];
    const std::string name = shown_text(trimmed_name(entry.name.str()), ShownCharset::kCp437);
    ContainerTextSource source(reader, entry.offset);
    const GrepResult result =
        grep_text(source, entry.size, buffer, pattern, [&](int64_t line, std::string_view bytes) {
          // A carriage return before the line feed is the line end of a DOS text.
          if (bytes.ends_with('\r')) bytes.remove_suffix(1);
          const std::string shown = shown_text(bytes, ShownCharset::kGuess, ShownTabs::kKept);
          std::fprintf(out, "%s:%lld:%s\n", name.c_str(), static_cast<long long>(line),
                       shown.c_str());
        });
    if (result.dos_error != 0) {
      std::fprintf(err, "zelmor: %s: read error %d\n", name.c_str(), result.dos_error);
      return 2;
    }
    found += result.lines;
  }
  return found > 0 ? 0 : 1;
}

}  // namespace zelmor

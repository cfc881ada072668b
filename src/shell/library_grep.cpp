// The library grep; see library_grep.h. Texts are searched in the order of
// the record, through the viewer's own reading of a stored text.
#include "shell/library_grep.h"

#include <optional>
#include <vector>

#include "platform/console/shown_text.h"
#include "platform/files/dos_file.h"
#include "store/record.h"
#include "transfer/export_name.h"
#include "viewer/block_loader.h"
#include "viewer/container_text_source.h"
#include "viewer/text_grep.h"
#include "viewer/text_search.h"

namespace zelmor {

namespace {

struct Library {
  file_record_type record;
  int16_t entries = 0;
  int64_t size = 0;
};

// The record read through a handle that only reads, so a read-only
// container serves as well.
std::optional<Library> read_library(const std::string& path, int64_t image_size) {
  DosFile file;
  file.Assign(path);
  if (file.Reset(OpenMode::Read) != 0) return std::nullopt;
  Library library;
  RecordBytes bytes{};
  uint32_t got = 0;
  const bool read = file.FileSize(library.size) == 0 && file.Seek(image_size) == 0 &&
                    file.BlockRead(bytes.data(), kRecordSize, got) == 0 && got == kRecordSize;
  file.Close();
  if (!read) return std::nullopt;
  library.record = decode_record(bytes);
  library.entries = count_files(library.record);
  return library;
}

}  // namespace

int grep_library(const std::string& container_path, int64_t image_size, std::string_view text,
                 std::FILE* out, std::FILE* err) {
  const std::optional<Library> library = read_library(container_path, image_size);
  if (!library) {
    std::fprintf(err, "zelmor: cannot read %s\n", container_path.c_str());
    return 2;
  }
  const std::u32string pattern = SearchPattern::utf8_characters(text);
  std::vector<uint8_t> buffer(kBlockSize);
  int64_t found = 0;
  for (int k = 1; k <= library->entries; ++k) {
    const Entry& entry = library->record[k];
    const std::string name = shown_text(trimmed_name(entry.name.str()), ShownCharset::kCp437);
    ContainerTextSource source(container_path, library->size, image_size, entry.offset);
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

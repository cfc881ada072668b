// Fuzzes a received library's record: entries with any names, descriptions,
// sizes and offsets (where an import would have put them, a little off, or
// anywhere), in a container of any length behind the record. The library is
// written to a file and read as every run reads it; then each entry is
// listed, printed as --cat prints it, and the first few exported one by one
// into the library's directory; last the record is laid out for a
// compaction.
//
// What must hold: the reader holds exactly the record on disk and its count;
// a listed line is one line of visible characters; --cat gives an entry's
// bytes exactly where its span says, or nothing when the span is damaged;
// an export makes exactly one file holding those bytes, or, when it ends the
// run (a damaged entry, a name that is no plain file name), nothing at all;
// a compaction plan is made exactly for a record whose texts are all sound
// and disjoint, and lays them out side by side behind the record, every
// other field kept. Any crash or sanitizer report is a finding, and so is a
// broken rule (abort).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/run_end.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/entry_list.h"
#include "store/exit_code.h"
#include "store/record.h"
#include "store/text_layout.h"
#include "transfer/export.h"
#include "transfer/library_print.h"

namespace {

using namespace zelmor;
using fuzz::Input;
using fuzz::require;
namespace fs = std::filesystem;

constexpr int64_t kImage = 64;

// One entry: its shape byte picks how far its size and offset stray from
// where an import would have put it (`remaining`: the bytes from its first
// byte to the end, when every earlier entry lies where an import put it).
Entry entry_from(Input& in, int k, int64_t remaining) {
  const uint8_t shape = in.byte();
  Entry entry;
  entry.name.length_byte = in.byte() % 16;
  for (size_t i = 0; i < entry.name.chars.size(); ++i) {
    entry.name.chars[i] = i < 3 ? in.byte() : static_cast<uint8_t>('A' + (k + i) % 26);
  }
  entry.description.length_byte = in.byte() % 32;
  for (size_t i = 0; i < entry.description.chars.size(); ++i) {
    entry.description.chars[i] = i < 2 ? in.byte() : static_cast<uint8_t>("long.name.txt"[i % 13]);
  }
  switch (shape & 3) {
    case 0:
      entry.size = in.byte();
      break;
    case 1:
      entry.size = static_cast<int32_t>(in.u16());
      break;
    case 2:
      entry.size = static_cast<int32_t>(in.u32());
      break;
    default:
      entry.size = -static_cast<int32_t>(in.byte());
      break;
  }
  switch ((shape >> 2) & 3) {
    case 0:
      entry.offset = static_cast<int32_t>(remaining);
      break;
    case 1:
      entry.offset = static_cast<int32_t>(remaining + static_cast<int8_t>(in.byte()));
      break;
    case 2:
      entry.offset = static_cast<int32_t>(in.u16());
      break;
    default:
      entry.offset = static_cast<int32_t>(in.u32());
      break;
  }
  entry.time = static_cast<int32_t>(in.u32());
  entry.view = {static_cast<uint8_t>(shape >> 4), in.byte(), static_cast<uint16_t>(in.u16())};
  return entry;
}

// The library's directory, fresh under $TMPDIR, and the current directory
// too: the export writes there.
const fs::path& library_directory() {
  static const fs::path dir = [] {
    std::string name = (fs::temp_directory_path() / "zelmor-fuzz-record-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    fs::current_path(name);
    return fs::path(name);
  }();
  return dir;
}

std::vector<fs::path> files_beside_the_library() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(library_directory())) {
    if (e.path().filename() != "LIB") files.push_back(e.path());
  }
  return files;
}

std::vector<uint8_t> contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line of visible characters: no control but its line end (and the tab
// layout's four separators), no DEL, no C1 control in UTF-8.
void check_line(const std::string& line, int tabs) {
  require(!line.empty() && line.back() == '\n');
  int seen = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    if (c == '\t') ++seen;
    require(c >= 0x20 || c == '\t');
    require(c != 0x7F);
    if (c == 0xC2 && i + 1 < line.size()) {
      const auto next = static_cast<uint8_t>(line[i + 1]);
      require(next < 0x80 || next > 0x9F);
    }
  }
  require(seen == tabs);
}

bool disjoint(const EntrySpan& a, const EntrySpan& b) {
  return a.size == 0 || b.size == 0 || a.end() <= b.start || b.end() <= a.start;
}

void check_plan(const EntryList& entries, TextArea area) {
  const CompactionPlan plan = plan_compaction(entries, area, area.first);
  bool layable = true;
  for (int a = 1; a <= entries.count(); ++a) {
    const EntrySpan first = entry_span(entries[a], area);
    layable = layable && first.sound();
    for (int b = a + 1; b <= entries.count() && layable; ++b) {
      layable = disjoint(first, entry_span(entries[b], area));
    }
  }
  require(plan.refusal.empty() == layable);
  if (!layable) return require(plan.moves.empty());
  require(plan.moves.size() == static_cast<size_t>(entries.count()));
  require(plan.new_size >= area.first && plan.new_size - area.first <= area.size());
  const TextArea rebuilt = TextArea::of_container(kImage, plan.new_size);
  int64_t at = area.first;
  for (int k = 1; k <= entries.count(); ++k) {
    const TextMove& move = plan.moves[static_cast<size_t>(k - 1)];
    const EntrySpan span = entry_span(plan.entries[k], rebuilt);
    require(span.sound() && span.start == at && move.to == at && span.size == move.size);
    require(move.from == entry_span(entries[k], area).start);
    Entry moved = plan.entries[k];
    moved.offset = entries[k].offset;
    require(moved == entries[k]);
    at += span.size;
  }
  require(at == plan.new_size);
}

void check_export(Container& library, int k, const std::vector<uint8_t>& file) {
  HeadlessTerminal terminal;
  Console console(terminal);
  std::optional<int16_t> ended;
  try {
    export_entries(console, library, static_cast<int16_t>(k), static_cast<int16_t>(k));
  } catch (const RunEnded& end) {
    ended = end.code.value_or(0);
  }
  const std::vector<fs::path> made = files_beside_the_library();
  const EntrySpan span = library.entry_span(k);
  if (!span.sound()) require(ended.has_value());
  if (ended) {
    require(made.empty());
  } else {
    require(made.size() == 1);
    require(contents(made[0]) ==
            std::vector<uint8_t>(file.begin() + span.start, file.begin() + span.end()));
  }
  for (const fs::path& path : made) fs::remove(path);
}

void check_cat(const Container& library, int k, const std::vector<uint8_t>& file,
               CopyBuffer& buffer) {
  const EntrySpan span = library.entry_span(k);
  std::vector<uint8_t> printed;
  const PrintResult result = print_entry(library, k, buffer, [&](std::span<const uint8_t> bytes) {
    printed.insert(printed.end(), bytes.begin(), bytes.end());
    return true;
  });
  if (!span.sound()) return require(result == PrintResult::kReadFailed && printed.empty());
  require(span.start >= kImage + static_cast<int64_t>(kRecordSize));
  require(span.end() <= static_cast<int64_t>(file.size()));
  require(result == PrintResult::kDone);
  require(printed == std::vector<uint8_t>(file.begin() + span.start, file.begin() + span.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int count = in.byte() % 24;
  const int64_t texts = in.u16() % 20000;
  file_record_type record = blank_record();
  int64_t remaining = texts;
  for (int k = 1; k <= count; ++k) {
    record[k] = entry_from(in, k, remaining);
    remaining -= std::clamp<int64_t>(record[k].size, 0, remaining);
  }

  std::vector<uint8_t> file(static_cast<size_t>(kImage), 0x90);
  const RecordBytes bytes = encode_record(record);
  file.insert(file.end(), bytes.begin(), bytes.end());
  for (int64_t i = 0; i < texts; ++i) file.push_back(static_cast<uint8_t>(i * 31 % 251));
  const fs::path path = library_directory() / "LIB";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }

  Container library(path.string(), kImage);
  try {
    library.read_or_end_run();
  } catch (const RunEnded&) {
    std::abort();  // a whole record is always there to read
  }
  require(library.entries().record() == decode_record(bytes));
  require(library.count() == count_files(record));
  require(library.size() == static_cast<int64_t>(file.size()));

  const TextArea area = library.text_area();
  const EntryList& entries = library.entries();
  check_line(space_line(entries, area), 0);
  require(entries.bytes_in_use(area) + entries.free_bytes(area) >= area.size());
  CopyBuffer buffer;
  buffer.allocate();
  for (int k = 1; k <= library.count(); ++k) {
    check_line(list_line(k, library.entry(k), ListLayout::kColumns), 0);
    check_line(list_line(k, library.entry(k), ListLayout::kTabs), 4);
    check_cat(library, k, file, buffer);
    if (k <= 4) check_export(library, k, file);
  }
  check_plan(entries, area);
  return 0;
}

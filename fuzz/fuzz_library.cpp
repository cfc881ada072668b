// Fuzzes a file opened as a library with -f: any bytes at all, an ELF
// header of any form or none, a section table and notes anywhere, a record
// or not, texts where the record says or elsewhere. The bytes are written
// to a file and opened as -f opens it (open_library_as_data); a library is
// then read, listed, printed as --cat prints it, asked for its program note
// and upgraded to another program.
//
// What must hold: a refusal holds nothing open and names its reason; a
// library's image ends at least a record before the file's end, and the
// record there is one; no read of the image or its notes reaches past the
// image; the reader holds exactly the record on disk; --cat gives an
// entry's bytes exactly where its span says, or nothing; an upgrade leaves
// the new program's image followed by every byte the library held behind
// its own, or (when it ends the run) the library as it was, and nothing
// beside it either way. Any crash, hang or sanitizer report is a finding,
// and so is a broken rule (abort).
//
// With ZELMOR_FUZZ_SEEDS naming an empty directory, the target first
// writes its seeds there: libraries of every ELF form with a program note,
// a record and texts, and a few that are no library.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/files/held_file.h"
#include "platform/process/elf_image.h"
#include "platform/process/run_end.h"
#include "store/blank_container.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/library_file.h"
#include "store/notices.h"
#include "store/record.h"
#include "store/upgrade.h"
#include "support/elf_builder.h"
#include "transfer/library_print.h"

namespace {

using namespace zelmor;
using fuzz::require;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A library of `image` with a record of `count` texts behind it, laid out
// as imports lay them out.
Bytes library_of(Bytes image, int count) {
  file_record_type record = blank_record();
  Bytes texts;
  for (int k = 1; k <= count; ++k) {
    const std::string name = "TEXT" + std::to_string(k) + ".TXT";
    record[k].name.assign(name + std::string(12 - name.size(), ' '));
    record[k].size = 40 * k;
    record[k].description.assign("a text");
    for (int i = 0; i < 40 * k; ++i) texts.push_back(static_cast<uint8_t>('a' + (i + k) % 26));
  }
  int64_t behind = 0;
  for (int k = count; k >= 1; --k) {
    behind += record[k].size;
    record[k].offset = static_cast<int32_t>(behind);
  }
  const RecordBytes bytes = encode_record(record);
  image.insert(image.end(), bytes.begin(), bytes.end());
  image.insert(image.end(), texts.begin(), texts.end());
  return image;
}

void write_seeds() {
  const char* dir = std::getenv("ZELMOR_FUZZ_SEEDS");
  if (dir == nullptr || !fs::is_directory(dir) || !fs::is_empty(dir)) return;
  const test::ElfForm forms[] = {{true, false, 62}, {true, false, 183}, {false, true, 8}};
  int n = 0;
  for (const test::ElfForm& form : forms) {
    const Bytes image = test::elf_image(300, form, {test::zelmor_note("1.0.0", "x86-64")});
    ++n;
    write_file(fs::path(dir) / ("library-" + std::to_string(n)), library_of(image, n));
  }
  write_file(fs::path(dir) / "program", test::elf_image(400));
  write_file(fs::path(dir) / "text", {'n', 'o', ' ', 'E', 'L', 'F', '\n'});
}

// The library's directory, fresh under $TMPDIR.
const fs::path& library_directory() {
  static const fs::path dir = [] {
    std::string name = (fs::temp_directory_path() / "zelmor-fuzz-library-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    return fs::path(name);
  }();
  return dir;
}

// The program an upgrade gives: a small image of its own, held once.
const Bytes& program_bytes() {
  static const Bytes bytes = test::elf_image(256, {true, false, 183});
  return bytes;
}
const HeldFile& program_file() {
  static const HeldFile held = [] {
    const fs::path path = library_directory() / "program";
    write_file(path, program_bytes());
    HeldFile file;
    if (file.open(path) != 0) std::abort();
    return file;
  }();
  return held;
}

size_t files_beside_the_library() {
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(library_directory())) {
    files += e.path().filename() != "LIB" && e.path().filename() != "program";
  }
  return files;
}

// Reads the file's bytes as the image's readers do, and aborts on a read
// past `limit` (the file's end; for the notes, the image's: its own bytes
// are all a reader of it may ask for), except the header's first read of
// a file shorter than a 64-bit header, which is told that it is short.
elf::ReadAt bounded_reader(const Bytes& file, uint64_t limit) {
  return [&file, limit](uint64_t at, uint8_t* out, size_t count) {
    if (at == 0 && count == elf::kWideHeaderSize && file.size() < count) return false;
    require(at <= limit && count <= limit - at);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), count, out);
    return true;
  };
}

void check_cat(const Container& library, int k, const Bytes& file, CopyBuffer& buffer) {
  const EntrySpan span = library.entry_span(k);
  Bytes printed;
  const PrintResult result = print_entry(library, k, buffer, [&](std::span<const uint8_t> bytes) {
    printed.insert(printed.end(), bytes.begin(), bytes.end());
    return true;
  });
  if (!span.sound()) return require(result == PrintResult::kReadFailed && printed.empty());
  require(span.start >= library.image_size() + static_cast<int64_t>(kRecordSize));
  require(result == PrintResult::kDone);
  require(printed == Bytes(file.begin() + span.start, file.begin() + span.end()));
}

void check_upgrade(Container& library, const fs::path& path, const Bytes& file) {
  Notices notices;
  const ProgramImage program{program_file(), static_cast<int64_t>(program_bytes().size())};
  const int64_t old_image = library.image_size();
  bool ended = false;
  try {
    upgrade_or_end_run(library, program, notices);
  } catch (const RunEnded&) {
    ended = true;
  }
  const Bytes now = contents(path);
  Bytes upgraded = program_bytes();
  upgraded.insert(upgraded.end(), file.begin() + old_image, file.end());
  const bool already = !notices.take().empty();
  require(ended || already ? now == file : now == upgraded);
  require(files_beside_the_library() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  write_seeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes file(data, data + size);
  const fs::path path = library_directory() / "LIB";
  write_file(path, file);
  (void)program_file();

  OpenedLibrary opened = open_library_as_data(path.string());
  if (!opened.refusal.empty()) {
    require(!opened.file.is_open() && !opened.look.is_library());
    require(opened.refusal.find("not a Zelmor library (" + opened.look.problem + ")") !=
            std::string::npos);
    return 0;
  }
  const int64_t image = opened.look.image_size;
  require(image > 0 && image + static_cast<int64_t>(kRecordSize) <= static_cast<int64_t>(size));
  RecordBytes record{};
  std::copy_n(file.begin() + image, kRecordSize, record.begin());
  require(looks_like_record(record));
  const elf::ImageExtent extent = elf::image_extent(bounded_reader(file, size));
  require(extent.problem == elf::ImageProblem::kNone && extent.size == image);
  const elf::ReadAt within_image = bounded_reader(file, static_cast<uint64_t>(image));
  (void)elf::program_name(elf::program_note(within_image, extent));

  Container library(std::move(opened.file), image);
  try {
    library.read_or_end_run();
  } catch (const RunEnded&) {
    std::abort();  // a whole record is there to read
  }
  require(library.entries().record() == decode_record(record));
  require(library.size() == static_cast<int64_t>(size));
  CopyBuffer buffer;
  buffer.allocate();
  for (int k = 1; k <= library.count(); ++k) {
    (void)list_line(k, library.entry(k), ListLayout::kColumns);
    check_cat(library, k, file, buffer);
  }
  check_upgrade(library, path, file);
  return 0;
}

// An entry whose bytes cannot lie where the record says, planted in the
// record on disk: every reader of stored bytes refuses it alike, each in
// its own words (the reader's DOS error, export's end of the run, --cat's
// and --grep's lines, compaction's refusal), and the free space counts it
// as holding nothing. The library beside it is read as ever.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/catalogue_search.h"
#include "catalogue/view_entry.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "store/compaction.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "support/container_builder.h"
#include "support/ends_run.h"
#include "support/recording_terminal.h"
#include "support/test_support.h"
#include "transfer/export.h"
#include "transfer/library_grep.h"
#include "transfer/library_print.h"

namespace zelmor {
namespace damaged_entry_test {
namespace {

constexpr size_t kImage = 3000;

struct Damage {
  const char* what;
  // Entry 2 of a library of `size` bytes, made to lie where it cannot.
  std::function<void(Entry&, int64_t size)> plant;
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.what;
}

class EveryReader : public ::testing::Test {
 protected:
  test::TempDir dir;
  const std::string path = dir.file("LIB.EXE");
  test::RecordingTerminal terminal;
  Console console{terminal};
  CopyBuffer buffer;
  std::optional<Container> lib;
  const test::Bytes first = test::text_bytes("a needle in the first\n");

  // A library of two texts, both holding "needle"; the second's bytes are
  // the last in the file.
  void store(const std::function<void(Entry&, int64_t)>& plant = {}) {
    buffer.allocate();
    const test::Bytes bytes =
        test::build_container(test::fake_image(kImage),
                              {test::stored_entry("A.TXT", first),
                               test::stored_entry("B.TXT", test::text_bytes("needle two\n"))})
            .bytes;
    test::write_bytes(path, bytes);
    if (plant) {
      test::edit_record(path, kImage, [&](file_record_type& record) {
        plant(record[2], static_cast<int64_t>(bytes.size()));
      });
    }
    lib.emplace(path, static_cast<int64_t>(kImage));
    lib->read_or_end_run();
  }

  std::optional<int16_t> view(int k) {
    terminal.type({keys::kEscape});  // leaves a viewing that opened
    bool changed = false;
    const auto code = test::end_code([&] { view_entry(console, *lib, buffer, k, changed); });
    while (console.KeyPressed()) console.ReadKeyEvent();  // left by a viewing that did not open
    return code;
  }
  std::string search_row25() {
    CatalogueState state;
    state.select(1);
    terminal.type_text("needle");
    terminal.type({keys::kEnter});
    search_catalogue(console, *lib, buffer, state);
    return state.notice;
  }
  std::optional<int16_t> export_entry(int k) {
    return test::end_code(
        [&] { export_entries(console, *lib, static_cast<int16_t>(k), static_cast<int16_t>(k)); });
  }
  // --cat: the result, and the bytes that reached standard output.
  std::pair<PrintResult, std::string> cat(int k) {
    std::string out;
    const PrintResult result = print_entry(*lib, k, buffer, [&](std::span<const uint8_t> bytes) {
      out.append(bytes.begin(), bytes.end());
      return true;
    });
    return {result, out};
  }
  std::pair<LibraryGrep, std::string> grep() {
    std::FILE* out = std::tmpfile();
    const LibraryGrep found = grep_library(*lib, "needle", out);
    std::string printed(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    printed.resize(std::fread(printed.data(), 1, printed.size(), out));
    std::fclose(out);
    return {found, printed};
  }
};

TEST_F(EveryReader, ReadsASoundLibrary) {
  store();
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(search_row25(), "2 entries hold needle");
  EXPECT_EQ(export_entry(2), std::nullopt);
  EXPECT_EQ(test::read_bytes("B.TXT"), test::text_bytes("needle two\n"));
  EXPECT_EQ(cat(2).second, "needle two\n");
  const auto [found, printed] = grep();
  EXPECT_EQ(found.dos_error, 0);
  EXPECT_EQ(printed, "A.TXT:1:a needle in the first\nB.TXT:1:needle two\n");
  EXPECT_EQ(lib->entries().bytes_in_use(lib->text_area()), 22 + 11);
  EXPECT_EQ(test::end_code([&] { compact_or_end_run(*lib); }), std::nullopt);
}

class DamagedEntry : public EveryReader, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedEntry, EveryReaderOfStoredBytesRefusesItTheSameWay) {
  store(GetParam().plant);
  ASSERT_FALSE(lib->entry_span(2).sound());
  const test::Bytes before = test::read_bytes(path);

  EXPECT_EQ(view(2), code_value(display_dos_error(io::kDiskReadError)))
      << "the reader: file display DOS error # 100";
  EXPECT_EQ(search_row25(), "1 entry holds needle") << "the search finds it in no damaged text";
  EXPECT_EQ(export_entry(2), code_value(ExitCode::kReadError));
  EXPECT_FALSE(std::filesystem::exists("B.TXT")) << "export makes nothing for it";
  EXPECT_EQ(cat(2), std::pair(PrintResult::kReadFailed, std::string()));
  const auto [found, printed] = grep();
  EXPECT_EQ(found.dos_error, io::kDiskReadError);
  EXPECT_EQ(found.unreadable, "B.TXT");
  EXPECT_EQ(printed, "A.TXT:1:a needle in the first\n");
  EXPECT_EQ(lib->entries().bytes_in_use(lib->text_area()), 22) << "it holds no byte in use";
  std::string refusal;
  EXPECT_EQ(test::end_code([&] {
              try {
                compact_or_end_run(*lib);
              } catch (const RunEnded& ended) {
                refusal = ended.reason;
                throw;
              }
            }),
            code_value(ExitCode::kReadError));
  EXPECT_EQ(refusal, path + ": entry 2 lies outside the file; not compacted");
  EXPECT_EQ(test::read_bytes(path), before);

  // The sound entry beside it is read as ever.
  EXPECT_EQ(cat(1).second, "a needle in the first\n");
  EXPECT_EQ(view(1), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedEntry,
    ::testing::Values(
        Damage{"NegativeSize", [](Entry& e, int64_t) { e.size = -1; }},
        Damage{"NegativeOffset", [](Entry& e, int64_t) { e.offset = -1; }},
        Damage{"StartInsideTheImage",
               [](Entry& e, int64_t size) { e.offset = static_cast<int32_t>(size - 10); }},
        Damage{"StartInsideTheRecord",
               [](Entry& e, int64_t size) {
                 e.offset = static_cast<int32_t>(size - static_cast<int64_t>(kImage) - 100);
               }},
        Damage{"EndPastTheSizeTheReaderTook", [](Entry& e, int64_t) { e.size += 1; }}),
    [](const auto& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace damaged_entry_test
}  // namespace zelmor

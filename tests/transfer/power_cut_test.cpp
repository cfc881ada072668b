// Every change a run makes, cut by a simulated power cut at every point of
// its operations on the disk (support/power_cuts.h: prefixes, lost and torn
// writes and names after the last sync). For each state the next run opens
// the library and recovers it, and the library must then be byte for byte
// as before the change or as after it, with no journal left standing; an
// exported file is absent, as it was, or whole; a template is absent or
// whole. A change is one row of kCutChanges.
//
// The quick tier tries a fixed sample of 500 states; the full run (a slow
// trial) at most 20000. Each prints the states it tried per change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/files/held_file.h"
#include "platform/process/fault.h"
#include "store/blank_container.h"
#include "store/compaction.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/notices.h"
#include "store/upgrade.h"
#include "support/container_builder.h"
#include "support/crash_points.h"
#include "support/ends_run.h"
#include "support/power_cuts.h"
#include "support/test_support.h"
#include "transfer/export.h"
#include "transfer/import.h"
#include "transfer/tending.h"

namespace zelmor::test {
namespace {

constexpr size_t kCutImage = 3000;  // no multiple of a sector: records cross sector bounds
constexpr size_t kSampleStates = 500;
constexpr size_t kMostStates = 20000;

struct CutChangeRow {
  const char* label;
  std::vector<StoredEntry> entries;                  // the library before
  std::vector<std::pair<std::string, Bytes>> files;  // other files in its directory before
  std::function<void(Container&)> change;
  // Files besides the library the change writes: each must be absent, as it
  // was before, or as the change left it.
  std::vector<std::string> outputs = {};
  // Run on the library before the change, unrecorded.
  std::function<void(Container&)> set_up = {};
};

// Entries that differ in every array of the record, so a torn record write
// leaves a record of both.
StoredEntry cut_entry(const char* name, size_t size, uint32_t seed) {
  StoredEntry e = stored_entry(padded_name(name), sample_text(size, seed));
  e.time = static_cast<int32_t>(0x12345678 + seed);
  e.description = "text number " + std::to_string(seed);
  e.text_colour = static_cast<uint8_t>(seed);
  e.background_colour = static_cast<uint8_t>(seed + 1);
  e.marked_page = static_cast<uint16_t>(seed + 2);
  return e;
}

const std::vector<StoredEntry> kCutFour = {cut_entry("A.TXT", 700, 1), cut_entry("B.TXT", 5000, 2),
                                           cut_entry("C.TXT", 12, 3), cut_entry("D.TXT", 1900, 4)};

void cut_import(Container& lib, const std::vector<std::string>& patterns, ImportMode mode) {
  HeadlessTerminal terminal;
  Console console(terminal);
  ExitCode pending = ExitCode::kNone;
  import_files(console, lib, patterns, pending, mode, ClosingPause::kNone);
}

void cut_export(Container& lib) {
  HeadlessTerminal terminal;
  Console console(terminal);
  export_entries(console, lib, 1, lib.count());
}

std::vector<std::pair<std::string, Bytes>> cut_texts(int count, size_t size) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({"new" + std::to_string(i) + ".txt", sample_text(size + 333 * i, 50 + i)});
  }
  return files;
}

const CutChangeRow kCutChanges[] = {
    {"import of one text",
     kCutFour,
     {{"new.txt", sample_text(3000, 9)}},
     [](Container& lib) { cut_import(lib, {"new.txt"}, ImportMode::kAdd); }},
    {"replace",
     kCutFour,
     {{"b.txt", sample_text(6100, 11)}},
     [](Container& lib) { cut_import(lib, {"b.txt"}, ImportMode::kReplace); }},
    {"remove",
     kCutFour,
     {},
     [](Container& lib) {
       Notices said;
       EXPECT_TRUE(remove_entries_or_end_run(lib, {"2", "D.TXT"}, said));
     }},
    {"rename",
     kCutFour,
     {},
     [](Container& lib) {
       Notices said;
       EXPECT_TRUE(rename_entry_or_end_run(lib, "c.txt", "NOTES.TXT", said));
     }},
    {"description edit",
     kCutFour,
     {},
     [](Container& lib) {
       lib.set_description(3, "words written in the catalogue");
       lib.write_changes_or_end_run();
     }},
    {"sort",
     kCutFour,
     {},
     [](Container& lib) {
       lib.sort_entries([](const Entry& a, const Entry& b) { return a.size < b.size; });
       lib.write_changes_or_end_run();
     }},
    {"compaction",
     {cut_entry("A.TXT", 700, 1), cut_entry("B.TXT", 5000, 2)},
     {{"a.txt", sample_text(900, 21)}},
     [](Container& lib) { compact_or_end_run(lib); },
     {},
     [](Container& lib) { cut_import(lib, {"a.txt"}, ImportMode::kReplace); }},  // 700 bytes free
    {"upgrade",
     kCutFour,
     {{"other-program", sample_text(kCutImage, 77)}},
     [](Container& lib) {
       HeldFile program;
       ASSERT_EQ(program.open("other-program"), 0);
       Notices said;
       upgrade_or_end_run(lib, {program, static_cast<int64_t>(kCutImage)}, said);
       EXPECT_TRUE(said.take().empty()) << "another program, of the same size";
     }},
    {"template",
     kCutFour,
     {},
     [](Container& lib) {
       CopyBuffer buffer;
       buffer.allocate();
       create_template_or_end_run(lib, buffer, "ZELMOR.EXE");
     },
     {"ZELMOR.EXE"}},
    {"export",
     kCutFour,
     {{"B.TXT", sample_text(77, 31)}},
     [](Container& lib) { cut_export(lib); },
     {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}},
    // Last: the most states, which take what the others leave of a budget.
    {"import of many texts", kCutFour, cut_texts(6, 1500),
     [](Container& lib) { cut_import(lib, {"*.txt"}, ImportMode::kAdd); }},
};

class PowerCuts : public ::testing::Test {
 protected:
  TempDir dir;
  void TearDown() override {
    fault::reset();
    unsetenv("ZELMOR_SYNC");
  }

  void lay_out(const CutChangeRow& row) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::remove_all(entry.path());
    }
    write_bytes(dir.file("lib"), build_container(fake_image(kCutImage), row.entries).bytes);
    for (const auto& [name, bytes] : row.files) {
      write_bytes(dir.file(name), bytes);
      const struct utimbuf times { 1700000000, 1700000000 };
      utime(dir.file(name).c_str(), &times);
    }
    if (row.set_up) run_change(row.set_up, dir.file("lib"));
  }

  static void run_change(const std::function<void(Container&)>& change,
                         const std::string& library) {
    Container lib(library, kCutImage);
    const std::optional<int16_t> code = end_code([&] {
      lib.read_or_end_run();
      change(lib);
    });
    EXPECT_FALSE(code.has_value()) << "the run ended with " << code.value_or(0);
  }

  static std::optional<Bytes> file_if_there(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return read_bytes(path);
  }

  // Tries the states of each change, at most `budget` of them in all, and
  // prints what was tried.
  void each_change(size_t budget) {
    unsetenv("ZELMOR_SYNC");  // syncing as it is by default
    size_t total = 0, rows_left = std::size(kCutChanges);
    for (const CutChangeRow& row : kCutChanges) {
      const size_t per_change = (budget - total) / rows_left--;
      SCOPED_TRACE(row.label);
      const std::string library = dir.file("lib");
      std::vector<std::optional<Bytes>> outputs_before, outputs_after;
      lay_out(row);
      const Bytes before = read_bytes(library);
      for (const std::string& out : row.outputs)
        outputs_before.push_back(file_if_there(dir.file(out)));
      run_change(row.change, library);
      const Bytes after = read_bytes(library);
      for (const std::string& out : row.outputs)
        outputs_after.push_back(file_if_there(dir.file(out)));

      const PowerCutChange change{
          .label = row.label,
          .directory = dir.path(),
          .library = library,
          .prepare = [&] { lay_out(row); },
          .change = [&] { run_change(row.change, library); },
          .recover_and_judge = [&]() -> std::string {
            Container next(library, kCutImage);
            if (const auto code = end_code([&] { next.read_or_end_run(); })) {
              return "the next run ended with " + std::to_string(*code);
            }
            const Bytes now = read_bytes(library);
            if (now != before && now != after) {
              return "the library is neither as before nor as after (" +
                     std::to_string(now.size()) + " bytes)";
            }
            if (journal_stands(library)) return "a journal stands after the recovery";
            for (size_t i = 0; i < row.outputs.size(); ++i) {
              const std::optional<Bytes> there = file_if_there(dir.file(row.outputs[i]));
              if (there != outputs_before[i] && there != outputs_after[i]) {
                return row.outputs[i] + " is neither absent, as it was, nor whole";
              }
            }
            return "";
          }};
      const PowerCutTally tally = try_power_cuts(change, per_change);
      total += tally.tried;
      std::printf("power cuts, %s: %zu operations, %zu states tried of %zu, %zu unsound\n",
                  row.label, tally.operations, tally.tried, tally.candidates, tally.unsound_count);
      for (const std::string& why : tally.unsound) ADD_FAILURE() << why;
      EXPECT_EQ(tally.unsound_count, 0u);
    }
    std::printf("power cuts: %zu states tried in all\n", total);
  }
};

TEST_F(PowerCuts, ASampleOfTheStatesACutLeavesRecoversToBeforeOrAfter) {
  each_change(kSampleStates);
}

// The full run: a slow trial (tests/CMakeLists.txt).
class PowerCutTrials : public PowerCuts {};

TEST_F(PowerCutTrials, EveryStateACutLeavesRecoversToBeforeOrAfter) {
  each_change(kMostStates);
}

}  // namespace
}  // namespace zelmor::test

// The program's speed in one table, every row beside a plain system command
// doing the same work on the same data (its anchor): the import and the
// export of 99 files of 1 MB and of one file of 200 MB beside cat and cp,
// the start-up of an empty library beside /bin/true, and the catalogue's
// first screen beside the first screen of less, both on an 80x25
// pseudo-terminal. Every run is a separate process of the real container,
// and each Zelmor run is followed by its anchor's, so a change in the
// machine's load falls on both sides; one untimed round of each row warms
// the page cache. The figures are medians; the resets between runs (fresh
// copies of the container, emptied directories, a sync) are not timed.
// Each run's outcome is checked (exit status, bytes stored or written), so
// a fast failure never passes for a fast run.
//
// Usage: bench_table [-n RUNS] [-s START_UP_RUNS] [-l LARGE_RUNS] [-m LARGEST_MB]
//                    [-c PERCENT] [-d DIRECTORY] [-z CONTAINER] [-o STEP [-e]]
//   RUNS per row (default 9); START_UP_RUNS for the start-up and --list
//   (default 200); LARGE_RUNS for the rows of texts of 1000 MB and more and
//   the compaction (default 5); the scaling rows go up to LARGEST_MB
//   (default 1500: 1, 100 and 1500 MB; -m 100 leaves the largest out); a
//   step measured while other processes used more than PERCENT of the
//   machine's CPU (default 10) is measured again, up to three times; the
//   data go into a new directory under DIRECTORY (default $TMPDIR or /tmp),
//   removed at the end; CONTAINER is the program measured (default: this
//   build's), whose `template` makes the empty library; STEP: only the rows
//   of the steps whose names hold it (as printed on standard error), with
//   -e only the step of that very name.
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "big_text_view.h"
#include "catalogue/catalogue_search.h"
#include "catalogue/catalogue_state.h"
#include "others_cpu.h"
#include "platform/console/backend_headless.h"
#include "platform/console/keys.h"
#include "process_runner.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/library_reader.h"
#include "store/record.h"
#include "text/container_text_source.h"
#include "viewer/display_file.h"

namespace fs = std::filesystem;
using bench::Command;
using bench::Outcome;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kMB = 1 << 20;
// The end of the catalogue's bottom keys line, the last text its first screen draws.
constexpr const char* kCatalogueMarker = "zelmor --help = all keys";

fs::path g_work;  // removed on every way out

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_table: %s\n", why.c_str());
  if (!g_work.empty()) fs::remove_all(g_work);
  std::exit(1);
}

struct Settings {
  int runs = 9;
  int startup_runs = 200;
  int large_runs = 5;       // for the rows of texts of 1000 MB and more
  int largest_mb = 1500;    // the scaling rows' sizes go up to this
  double contested = 0.10;  // a row measured while others used more is measured again
  std::string directory;
  std::string container = ZELMOR_CONTAINER;
  std::string only;    // when set, only the steps whose names hold it run
  bool exact = false;  // only the step named `only`
};

// The sizes of the scaling rows, in MB: a cost that grows faster than the
// text shows as a ratio that grows from row to row.
constexpr int kScalingMB[] = {1, 100, 1500};
// How often a contested step is measured at most.
constexpr int kTries = 3;

// The data and the programs every row uses.
struct Setup {
  Settings settings;
  std::string empty;  // the empty library written by `zelmor template`
  std::string cat, cp, truth, less, grep, ls, mv, sh, tmux, term;
  std::string env, sync;  // env(1) to run Zelmor unsynced; sync(1) for the synced anchors
  std::string floor;      // reexec_floor, built beside this benchmark
};

struct TextSet {
  std::string pattern;             // as given to the import, relative to the work directory
  std::vector<std::string> files;  // the same files by absolute path
  int64_t bytes = 0;
  std::string library;  // a container holding exactly these files
};

struct Samples {
  std::vector<double> ours, anchor;
  long peak_kb = 0, anchor_peak_kb = 0;
};

struct Goal {
  bool difference;    // Zelmor minus the anchor, else Zelmor divided by the anchor
  double limit;       // at most this; a difference in seconds
  bool none = false;  // a row that only shows a figure beside its anchor
};

struct Row {
  std::string work, anchor;
  double ours, theirs;  // medians, seconds
  Goal goal;
  bool milliseconds;
  long peak_kb;
  double others = 0;  // the share of the machine's CPU other processes used meanwhile
  int tries = 1;      // how often the row was measured (the quietest try is shown)
};

std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  fail(name + " is not on the PATH");
}

// A terminal type both the program and less find in the terminfo here.
std::string pick_term() {
  for (const char* term : {"tmux-256color", "screen", "xterm"}) {
    for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
      if (fs::exists(fs::path(dir) / std::string(1, term[0]) / term)) return term;
    }
  }
  return "xterm";
}

std::string file_system(const fs::path& dir) {
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return "an unknown file system";
  const std::pair<unsigned long, const char*> known[] = {
      {0xEF53, "ext2/3/4"},      {0x58465342, "xfs"}, {0x9123683E, "btrfs"}, {0x01021994, "tmpfs"},
      {0x794C7630, "overlayfs"}, {0x2FC12FC1, "zfs"}, {0x6969, "nfs"}};
  for (const auto& [magic, name] : known) {
    if (static_cast<unsigned long>(info.f_type) == magic) return name;
  }
  char other[40];
  std::snprintf(other, sizeof other, "file system 0x%lx", static_cast<unsigned long>(info.f_type));
  return other;
}

// Text lines of 63 letters, written in small blocks: a large buffer here
// would be counted in every child's peak memory.
void write_text(const std::string& path, int64_t bytes) {
  std::string block(64 << 10, ' ');
  for (size_t i = 0; i < block.size(); ++i) block[i] = i % 64 == 63 ? '\n' : 'a' + i % 26;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  for (int64_t done = 0; done < bytes; done += static_cast<int64_t>(block.size())) {
    std::fwrite(block.data(), 1, static_cast<size_t>(std::min<int64_t>(block.size(), bytes - done)),
                out);
  }
  if (std::fclose(out) != 0) fail("cannot write " + path);
}

// Numbered lines of 10 to 59 letters that differ from line to line, so that
// every row of a new page differs from the row it replaces.
void write_varied_text(const std::string& path, int lines) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  for (int line = 1; line <= lines; ++line) {
    char letters[64];
    const int length = line * 13 % 50 + 10;
    for (int i = 0; i < length; ++i) letters[i] = static_cast<char>('a' + (line * 7 + i * 3) % 26);
    std::fprintf(out, "line %6d: %.*s\n", line, length, letters);
  }
  if (std::fclose(out) != 0) fail("cannot write " + path);
}

TextSet make_varied_text(const std::string& subdirectory, int lines) {
  fs::create_directory(g_work / subdirectory);
  TextSet set;
  set.pattern = subdirectory + "/*.txt";
  set.files.push_back(g_work / subdirectory / "keys.txt");
  write_varied_text(set.files.back(), lines);
  set.bytes = static_cast<int64_t>(fs::file_size(set.files.back()));
  return set;
}

TextSet make_texts(const std::string& subdirectory, int count, int64_t bytes) {
  fs::create_directory(g_work / subdirectory);
  TextSet set;
  set.pattern = subdirectory + "/*.txt";
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, count == 1 ? "big.txt" : "f%03d.txt", i);
    set.files.push_back(g_work / subdirectory / name);
    write_text(set.files.back(), bytes);
    set.bytes += bytes;
  }
  return set;
}

// The directory's files: how many, and their bytes together.
std::pair<size_t, int64_t> contents(const fs::path& dir) {
  std::pair<size_t, int64_t> found{0, 0};
  for (const auto& entry : fs::directory_iterator(dir)) {
    ++found.first;
    found.second += static_cast<int64_t>(entry.file_size());
  }
  return found;
}

Outcome expect_status(Outcome outcome, int status, const std::string& what) {
  if (outcome.status != status) {
    fail(what + " ended with status " + std::to_string(outcome.status) + ", not " +
         std::to_string(status));
  }
  return outcome;
}

// The library at `file` holds exactly the texts of `set`, read as any run
// reads it: their number, and their bytes together (what the library keeps
// about them besides, behind the texts, is the library's own business).
void expect_stored(const Setup& setup, const fs::path& file, const TextSet& set,
                   const std::string& what) {
  const int64_t image_size = static_cast<int64_t>(fs::file_size(setup.empty)) - zelmor::kRecordSize;
  zelmor::LibraryReader library(file, image_size);
  library.read_or_end_run();
  int64_t bytes = 0;
  for (int k = 1; k <= library.count(); ++k) bytes += library.entry(k).size;
  if (static_cast<size_t>(library.count()) != set.files.size() || bytes != set.bytes) {
    fail(what + ": " + file.string() + " holds " + std::to_string(library.count()) + " texts of " +
         std::to_string(bytes) + " bytes together, not " + std::to_string(set.files.size()) +
         " of " + std::to_string(set.bytes));
  }
}

void expect_size(const fs::path& file, int64_t bytes, const std::string& what) {
  if (static_cast<int64_t>(fs::file_size(file)) != bytes) {
    fail(what + ": " + file.string() + " holds " + std::to_string(fs::file_size(file)) +
         " bytes, not " + std::to_string(bytes));
  }
}

void expect_contents(const fs::path& dir, const TextSet& set, const std::string& what) {
  const auto [count, bytes] = contents(dir);
  if (count != set.files.size() || bytes != set.bytes) {
    fail(what + " left " + std::to_string(count) + " files of " + std::to_string(bytes) +
         " bytes together in " + dir.string());
  }
}

void fresh_copy(const std::string& from, const fs::path& to) {
  fs::remove(to);
  fs::copy_file(from, to);
  sync();  // every timed run starts with nothing left to write back
}

void empty_directory(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directory(dir);
  sync();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Fewer runs for the largest texts, whose rows take seconds a run.
int runs_for(const Setup& setup, const TextSet& set) {
  return set.bytes >= 1000 * kMB ? setup.settings.large_runs : setup.settings.runs;
}

// "1 MB", "1500 MB": the size of a scaling row's text.
std::string size_name(const TextSet& set) {
  return std::to_string(set.bytes / kMB) + " MB";
}

// One untimed round, then `runs` rounds of Zelmor followed by its anchor.
Samples interleaved(int runs, const std::function<Outcome()>& ours,
                    const std::function<Outcome()>& anchor) {
  ours();
  anchor();
  Samples samples;
  for (int i = 0; i < runs; ++i) {
    const Outcome mine = ours();
    samples.ours.push_back(mine.seconds);
    samples.peak_kb = std::max(samples.peak_kb, mine.peak_kb);
    const Outcome theirs = anchor();
    samples.anchor.push_back(theirs.seconds);
    samples.anchor_peak_kb = std::max(samples.anchor_peak_kb, theirs.peak_kb);
  }
  return samples;
}

Row make_row(const std::string& work, const std::string& anchor, const Samples& samples, Goal goal,
             bool milliseconds) {
  return Row{work, anchor,       median(samples.ours), median(samples.anchor),
             goal, milliseconds, samples.peak_kb};
}

// Zelmor as it runs by default, synced to the disk, or with ZELMOR_SYNC=0.
enum class Syncing { kDefault, kOff };

// Zelmor's command line, run unsynced through env(1) when asked.
Command zelmor_command(const Setup& setup, std::vector<std::string> argv, const std::string& where,
                       Syncing syncing) {
  if (syncing == Syncing::kOff) argv.insert(argv.begin(), {setup.env, "ZELMOR_SYNC=0"});
  return Command{std::move(argv), where};
}

// The anchor's command, and for a synced row `sync -f TARGET` after it: the
// two times added.
Outcome anchor_run(const Setup& setup, const Command& anchor, const std::string& synced_target,
                   Syncing syncing) {
  Outcome outcome = bench::run(anchor);
  if (syncing == Syncing::kDefault && outcome.status == 0) {
    const Outcome synced = bench::run(Command{{setup.sync, "-f", synced_target}, g_work});
    outcome.seconds += synced.seconds;
    outcome.status = synced.status;
  }
  return outcome;
}

Row import_row(const Setup& setup, const std::string& work, const std::string& anchor,
               const TextSet& set, Syncing syncing) {
  const fs::path ours = g_work / "lib", theirs = g_work / "cat-copy";
  const Command zelmor = zelmor_command(setup, {ours, set.pattern}, g_work, syncing);
  Command cat{{setup.cat}, g_work};
  cat.argv.insert(cat.argv.end(), set.files.begin(), set.files.end());
  cat.output = theirs;
  const Samples samples = interleaved(
      runs_for(setup, set),
      [&] {
        fresh_copy(setup.empty, ours);
        const Outcome outcome = expect_status(bench::run(zelmor), 0, "the import");
        expect_stored(setup, ours, set, "the import");
        return outcome;
      },
      [&] {
        fresh_copy(setup.empty, theirs);
        return expect_status(anchor_run(setup, cat, theirs, syncing), 0, "cat");
      });
  fs::remove(ours);
  fs::remove(theirs);
  return make_row(work, anchor, samples, {false, syncing == Syncing::kOff ? 0.8 : 1.0},
                  set.bytes < 10 * kMB);
}

Row export_row(const Setup& setup, const std::string& work, const std::string& anchor,
               const TextSet& set, Syncing syncing) {
  const fs::path ours = g_work / "export-zelmor", theirs = g_work / "export-cp";
  Command zelmor = zelmor_command(setup, {set.library, "export"}, ours, syncing);
  zelmor.feed = "y";
  Command cp{{setup.cp}, g_work};
  cp.argv.insert(cp.argv.end(), set.files.begin(), set.files.end());
  cp.argv.push_back(theirs);
  const Samples samples = interleaved(
      runs_for(setup, set),
      [&] {
        empty_directory(ours);
        const Outcome outcome = expect_status(bench::run(zelmor), 0, "the export");
        expect_contents(ours, set, "the export");
        return outcome;
      },
      [&] {
        empty_directory(theirs);
        const Outcome outcome = expect_status(anchor_run(setup, cp, theirs, syncing), 0, "cp");
        expect_contents(theirs, set, "cp");
        return outcome;
      });
  fs::remove_all(ours);
  fs::remove_all(theirs);
  return make_row(work, anchor, samples, {false, syncing == Syncing::kOff ? 1.1 : 1.0},
                  set.bytes < 10 * kMB);
}

// The start-up of an empty library (its "No Files" screen, from a private
// copy of the image) beside two floors: a tiny static program that
// re-executes itself (`reexec_floor`), the least a run from a copy can
// cost, and this image's own bare re-execution (`reexec_floor --image`,
// which copies the container's image into a memfd and executes it as
// `--version`); and the tiny floor beside /bin/true. Four runs a round, in
// turn. Also returns, through `floor_kb`, the peak memory /bin/true shows
// when measured the same way: the least any child can show.
std::vector<Row> startup_rows(const Setup& setup, const std::string& library, long& floor_kb) {
  const Command zelmor{{library}, g_work};
  const Command image{{setup.floor, "--image", library}, g_work};
  const Command tiny{{setup.floor}, g_work};
  const Command truth{{setup.truth}, g_work};
  // An empty library ends with status 3 after its "No Files" screen;
  // any other status means the run did not take that way.
  const auto ours = [&] { return expect_status(bench::run(zelmor), 3, "the start-up"); };
  const auto image_floor = [&] {
    return expect_status(bench::run(image), 0, "reexec_floor --image");
  };
  const auto tiny_floor = [&] { return expect_status(bench::run(tiny), 0, "reexec_floor"); };
  const auto anchor = [&] { return expect_status(bench::run(truth), 0, "/bin/true"); };
  ours();
  image_floor();
  tiny_floor();
  anchor();
  Samples start, start_tiny, image_start, tiny_start;
  const auto keep = [](std::vector<double>& into, long& peak, const Outcome& outcome) {
    into.push_back(outcome.seconds);
    peak = std::max(peak, outcome.peak_kb);
  };
  for (int i = 0; i < setup.settings.startup_runs; ++i) {
    const Outcome mine = ours(), copy = image_floor(), bare = tiny_floor(), theirs = anchor();
    keep(start.ours, start.peak_kb, mine);
    keep(start_tiny.ours, start_tiny.peak_kb, mine);
    keep(start.anchor, start.anchor_peak_kb, copy);
    keep(image_start.ours, image_start.peak_kb, copy);
    keep(start_tiny.anchor, start_tiny.anchor_peak_kb, bare);
    keep(image_start.anchor, image_start.anchor_peak_kb, bare);
    keep(tiny_start.ours, tiny_start.peak_kb, bare);
    keep(tiny_start.anchor, tiny_start.anchor_peak_kb, theirs);
  }
  floor_kb = tiny_start.anchor_peak_kb;
  return {make_row("a tiny static program re-executing itself (`reexec_floor`)", "`/bin/true`",
                   tiny_start, {true, 0, true}, true),
          make_row("bare re-execution of this image (`reexec_floor --image lib`)",
                   "the tiny program's re-execution", image_start, {true, 0, true}, true),
          make_row("start-up, empty library (its screen, from a copy), stdin at end",
                   "the tiny program's re-execution", start_tiny, {true, 0.0005}, true),
          make_row("the same start-up", "the bare re-execution of this image", start,
                   {true, 0.0005}, true)};
}

// The start-up of the empty library opened as data (`zelmor -f lib`) beside
// the library's own start-up: the running zelmor is an installed one, a
// file without a write bit, which reads FILE in place with no
// re-execution. Both end at the "No Files" screen with status 3.
Row as_data_startup_row(const Setup& setup, const std::string& library) {
  const fs::path installed = g_work / "installed-zelmor";
  fs::copy_file(setup.settings.container, installed, fs::copy_options::overwrite_existing);
  fs::permissions(installed, fs::perms(0555));
  const Command as_data{{installed, "-f", library}, g_work};
  const Command own{{library}, g_work};
  const auto ours = [&] { return expect_status(bench::run(as_data), 3, "the -f start-up"); };
  const auto anchor = [&] { return expect_status(bench::run(own), 3, "the start-up"); };
  ours();
  anchor();
  Samples samples;
  for (int i = 0; i < setup.settings.startup_runs; ++i) {
    const Outcome mine = ours();
    samples.ours.push_back(mine.seconds);
    samples.peak_kb = std::max(samples.peak_kb, mine.peak_kb);
    samples.anchor.push_back(anchor().seconds);
  }
  return make_row("start-up, empty library opened as data (`zelmor -f lib`)",
                  "the library's own start-up", samples, {false, 1.0}, true);
}

// A copy of the container whose image differs from its own in one byte of
// its program note (the last of its version): a program an upgrade can
// change a library to and back from.
std::string make_other_program(const std::string& container) {
  std::ifstream in(container, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string note = std::string("Zelmor\0\0", 8) + ZELMOR_VERSION + std::string(1, '\0');
  const size_t at = bytes.find(note);
  if (at == std::string::npos) fail("no program note in " + container);
  char& last = bytes[at + note.size() - 2];
  last = last == '9' ? '8' : '9';
  const fs::path other = g_work / "other-zelmor";
  std::ofstream out(other, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) fail("cannot write " + other.string());
  fs::permissions(other, fs::perms(0755));
  return other;
}

void fill_library(const Setup& setup, TextSet& set, const std::string& name);

// `zelmor -f lib --upgrade` of a 1.5 GB library (six texts of 256 MB), each
// run giving it the program it does not carry (this one, or one that
// differs in a byte of its note), beside `cp` of the library and `sync -f`
// of the copy: both write the whole file anew and put it on the disk, and
// both give up the blocks of the file they replace (the library the upgrade
// renamed its new file over; the copy the last round made, which cp
// empties).
Row upgrade_row(const Setup& setup) {
  TextSet big = make_texts("upgrade", 6, 256 * kMB);
  fill_library(setup, big, "lib-big");
  for (const std::string& file : big.files) fs::remove(file);
  const int64_t size = static_cast<int64_t>(fs::file_size(big.library));
  const std::string programs[2] = {make_other_program(setup.settings.container),
                                   fs::canonical(setup.settings.container)};
  const fs::path copy = g_work / "lib-big-copy";
  const Command cp{{setup.sh, "-c", "cp lib-big lib-big-copy && sync -f lib-big-copy"}, g_work};
  int runs = 0;
  const Samples samples = interleaved(
      setup.settings.large_runs,
      [&] {
        sync();
        const std::string& program = programs[runs++ % 2];
        const Outcome outcome = expect_status(
            bench::run({{program, "-f", big.library, "--upgrade"}, g_work}), 0, "--upgrade");
        expect_size(big.library, size, "the upgrade");
        return outcome;
      },
      [&] {
        sync();
        const Outcome outcome = expect_status(bench::run(cp), 0, "cp && sync -f");
        expect_size(copy, size, "cp");
        return outcome;
      });
  fs::remove(big.library);
  fs::remove(copy);
  return make_row("`zelmor -f lib --upgrade`, a 1.5 GB library",
                  "`cp lib copy && sync -f copy` (over the last copy)", samples, {false, 1.1},
                  false);
}

// The reader on the stored 200 MB text, in this process on a console that
// shows nothing (the engine alone: layout, block reads, the screen in
// memory), timed from the key to the next wait for a key.
class TimedTerminal : public zelmor::HeadlessTerminal {
 public:
  zelmor::keys::KeyEvent wait_key() override {
    waits.push_back(Clock::now());
    return zelmor::HeadlessTerminal::wait_key();
  }
  std::vector<Clock::time_point> waits;
};

struct StoredText {
  std::string container;
  int64_t container_size = 0, image_size = 0;
  int32_t size = 0;
};

StoredText first_text(const Setup& setup, const std::string& library) {
  StoredText text{library, static_cast<int64_t>(fs::file_size(library)),
                  static_cast<int64_t>(fs::file_size(setup.empty) - zelmor::kRecordSize)};
  zelmor::RecordBytes bytes{};
  FILE* in = std::fopen(library.c_str(), "rb");
  if (!in || fseeko(in, text.image_size, SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) {
    fail("cannot read the record of " + library);
  }
  std::fclose(in);
  const zelmor::file_record_type record = zelmor::decode_record(bytes);
  text.size = record[1].size;
  return text;
}

// Seconds from wait `from` to wait `from` + 1 (wait 0 is the first page's;
// -1 times from the call to wait 0).
double view_seconds(const StoredText& text, uint16_t marked, bool end_key, int from) {
  TimedTerminal terminal;
  if (end_key) terminal.type({zelmor::keys::extended(zelmor::keys::kEnd)});
  zelmor::Console console(terminal);
  zelmor::LibraryReader library(text.container, text.image_size);
  library.read_or_end_run();
  zelmor::ContainerTextSource source(library, 1);
  std::vector<uint8_t> buffer(zelmor::kBlockSize);
  const auto start = Clock::now();
  const zelmor::ViewResult result =
      zelmor::display_file(bench::big_text_view(console, source, buffer, text.size, marked));
  if (result.dos_error != 0 || terminal.waits.size() < static_cast<size_t>(from + 2)) {
    fail("the reader did not show its pages");
  }
  const auto begin = from < 0 ? start : terminal.waits[static_cast<size_t>(from)];
  return std::chrono::duration<double>(terminal.waits[static_cast<size_t>(from + 1)] - begin)
      .count();
}

Row reader_row(const Setup& setup, const TextSet& set, bool end_key) {
  const StoredText text = first_text(setup, set.library);
  // Rows of 63 letters: 22 lines a page, so page 2000 begins at line 43979.
  const std::vector<std::string> less =
      end_key ? std::vector<std::string>{setup.less, "-Ps?eLESS-END:LESS-TOP.", "+G", set.files[0]}
              : std::vector<std::string>{setup.less, "-PsLESS-AT.", "+43979g", set.files[0]};
  const std::string marker = end_key ? "LESS-END" : "LESS-AT";
  const Samples samples = interleaved(
      runs_for(setup, set),
      [&] {
        return Outcome{
            end_key ? view_seconds(text, 1, true, 0) : view_seconds(text, 2000, false, -1), 0, 0};
      },
      [&] {
        const Outcome outcome = bench::run_until_shown({less, g_work}, marker, setup.term, 25, 80);
        if (outcome.seconds < 0) fail("less never showed " + marker);
        return outcome;
      });
  return end_key
             ? make_row("End on a " + size_name(set) + " text (the reader's engine, no terminal)",
                        "`less +G` to its end prompt, 80x25", samples, {false, 0.1}, true)
             : make_row("marked page 2000 of the " + size_name(set) + " text, opened (engine)",
                        "`less +43979g` (the same line)", samples, {false, 0.2}, true);
}

// A word no text holds, so both read every byte and print nothing; both
// run in the C.UTF-8 locale, which is what makes grep's -i cheap.
constexpr const char* kAbsentWord = "needle";

Command grep_command(const Setup& setup, const TextSet& set) {
  Command grep{{setup.grep, "-ri", kAbsentWord}, g_work};
  grep.argv.insert(grep.argv.end(), set.files.begin(), set.files.end());
  return grep;
}

Row library_search_row(const Setup& setup, const TextSet& set) {
  const Command zelmor{{set.library, "--grep", kAbsentWord}, g_work};
  const Command grep = grep_command(setup, set);
  setenv("LC_ALL", "C.UTF-8", 1);
  const Samples samples = interleaved(
      setup.settings.runs, [&] { return expect_status(bench::run(zelmor), 1, "--grep"); },
      [&] { return expect_status(bench::run(grep), 1, "grep -ri"); });
  unsetenv("LC_ALL");
  return make_row("library search, " + std::to_string(set.files.size()) +
                      " texts of 1 MB (`./lib --grep needle`)",
                  "`LC_ALL=C.UTF-8 grep -ri needle` over the same files", samples, {false, 1.0},
                  true);
}

// The catalogue's `/` on the same library, in this process (the engine
// alone, on a console that shows nothing): the prompt answered, timed from
// the Enter that ends it to the search's end; `repeats` searches of the
// same word in one catalogue session, the last one timed.
double catalogue_search_seconds(const std::string& library, int64_t image_size, int repeats) {
  TimedTerminal terminal;
  terminal.type_text(kAbsentWord);
  terminal.type({zelmor::keys::kEnter});
  for (int i = 1; i < repeats; ++i) terminal.type({zelmor::keys::kEnter});
  zelmor::Console console(terminal);
  zelmor::Container container(library, image_size);
  container.read_or_end_run();
  zelmor::CopyBuffer buffer;
  buffer.allocate();
  zelmor::CatalogueState state;
  for (int i = 1; i < repeats; ++i) zelmor::search_catalogue(console, container, buffer, state);
  const size_t waits = terminal.waits.size();
  zelmor::search_catalogue(console, container, buffer, state);
  const auto end = Clock::now();
  if (state.notice != "not found" || terminal.waits.size() <= waits) {
    fail("the catalogue's search did not end in \"not found\"");
  }
  return std::chrono::duration<double>(end - terminal.waits.back()).count();
}

Row catalogue_search_row(const Setup& setup, const TextSet& set, int repeats) {
  const int64_t image_size = static_cast<int64_t>(fs::file_size(setup.empty)) - zelmor::kRecordSize;
  const Command grep = grep_command(setup, set);
  setenv("LC_ALL", "C.UTF-8", 1);
  const Samples samples = interleaved(
      setup.settings.runs,
      [&] {
        return Outcome{catalogue_search_seconds(set.library, image_size, repeats), 0, 0};
      },
      [&] { return expect_status(bench::run(grep), 1, "grep -ri"); });
  unsetenv("LC_ALL");
  return make_row(repeats == 1 ? "catalogue `/needle`, the same 99 texts (engine, in process)"
                               : "catalogue `/needle` again in the same session (engine)",
                  "`LC_ALL=C.UTF-8 grep -ri needle` over the same files", samples, {false, 1.0},
                  true);
}

// A tmux server of the benchmark's own, for the rows measured through
// tmux: started with a session that only waits (less's settings removed
// from its environment, which its sessions take), ended with its sessions.
class TmuxServer {
 public:
  // A socket of its own each time: a server told to end may still be
  // going when the next one starts.
  explicit TmuxServer(const Setup& setup)
      : setup_(setup),
        socket_("zelmor-bench-" + std::to_string(getpid()) + "-" + std::to_string(++servers_)) {
    expect_status(bench::run(command({"new-session", "-d", "-s", "keep", "sleep", "3600"})), 0,
                  "tmux new-session");
  }
  ~TmuxServer() { bench::run(command({"kill-server"})); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // tmux run with `words`.
  Command command(const std::vector<std::string>& words) const {
    std::vector<std::string> argv = {setup_.env, "-u",    "LESS",      "-u",
                                     "LESSOPEN", "-u",    "LESSCLOSE", setup_.tmux,
                                     "-L",       socket_, "-f",        "/dev/null"};
    argv.insert(argv.end(), words.begin(), words.end());
    return Command{argv, g_work};
  }
  // A client's command line that opens a new session running `argv`,
  // named `name` (tmux names it when it is empty).
  std::vector<std::string> client(const std::string& name,
                                  const std::vector<std::string>& argv) const {
    std::vector<std::string> words = {"new-session"};
    if (!name.empty()) words.insert(words.end(), {"-s", name});
    words.insert(words.end(), argv.begin(), argv.end());
    return command(words).argv;
  }

 private:
  static inline int servers_ = 0;
  const Setup& setup_;
  std::string socket_;
};

// One key at a time on an 80x25 pseudo-terminal: Zelmor's reader on the
// keys text (opened from the catalogue with Enter) against less on the same
// file. A first session of each learns how many bytes each key's refresh
// writes (reading until 150 ms of quiet); every timed session then times
// each key from its writing to the arrival of that many bytes. `forward`
// keys, then as many back: PgDn and PgUp, less's f and b.
struct KeyRun {
  std::vector<std::string> argv;
  std::string first_marker;  // the end of the first screen
  std::string open_keys;     // typed once that is shown: the screen whose keys are timed
  std::string forward, back;
  int rows = 25;  // of the pseudo-terminal: 26 for a tmux client, its status row below
};

constexpr int kKeysEachWay = 20;

std::vector<std::string> key_sequence(const KeyRun& run) {
  std::vector<std::string> keys(kKeysEachWay, run.forward);
  keys.insert(keys.end(), kKeysEachWay, run.back);
  return keys;
}

// A session up to the screen whose keys are timed, the first screen's
// output drained.
std::unique_ptr<bench::PtySession> open_session(const Setup& setup, const KeyRun& run) {
  auto session =
      std::make_unique<bench::PtySession>(Command{run.argv, g_work}, setup.term, run.rows, 80);
  if (!session->started() || !session->wait_for(run.first_marker)) {
    fail(run.argv[0] + " never showed \"" + run.first_marker + "\"");
  }
  if (!run.open_keys.empty()) session->type_and_drain(run.open_keys, 150);
  session->drain(150);
  return session;
}

std::vector<size_t> learn_refresh_bytes(const Setup& setup, const KeyRun& run) {
  const auto session = open_session(setup, run);
  std::vector<size_t> bytes;
  for (const std::string& key : key_sequence(run)) {
    bytes.push_back(session->type_and_drain(key, 150));
    if (bytes.back() == 0) fail(run.argv[0] + " wrote nothing after a key");
  }
  return bytes;
}

// Through tmux a key's refresh arrives in as many pieces as tmux drew it
// in, which differ from session to session: a key is timed there to the
// last byte before this much quiet.
constexpr int kTmuxQuietMs = 20;

// Times every key of one session into `forward` and `back`: on a
// pseudo-terminal to the arrival of as many bytes as the first session
// wrote for it (`bytes`), through tmux (`bytes` empty) to its quiet.
void time_keys(const Setup& setup, const KeyRun& run, const std::vector<size_t>& bytes,
               std::vector<double>& forward, std::vector<double>& back) {
  const auto session = open_session(setup, run);
  const std::vector<std::string> keys = key_sequence(run);
  for (size_t i = 0; i < keys.size(); ++i) {
    const double seconds = bytes.empty() ? session->type_and_time_to_quiet(keys[i], kTmuxQuietMs)
                                         : session->type_and_wait(keys[i], bytes[i]);
    if (seconds < 0) fail(run.argv[0] + " did not write what its first session wrote");
    (i < kKeysEachWay ? forward : back).push_back(seconds);
  }
  if (!bytes.empty() && session->drain(50) != 0) {
    fail(run.argv[0] + " wrote more than its first session wrote");
  }
}

std::vector<Row> key_rows(const Setup& setup, const TextSet& keys, bool through_tmux) {
  KeyRun zelmor{{keys.library}, kCatalogueMarker, "\r", "\033[6~", "\033[5~"};
  const std::string text = fs::relative(keys.files[0], g_work);
  KeyRun less{{setup.less, text}, text, "", "f", "b"};
  std::optional<TmuxServer> tmux;
  if (through_tmux) {
    tmux.emplace(setup);
    for (KeyRun* run : {&zelmor, &less}) {
      run->argv = tmux->client("", run->argv);
      run->rows = 26;
    }
  }
  const std::vector<size_t> zelmor_bytes =
      through_tmux ? std::vector<size_t>{} : learn_refresh_bytes(setup, zelmor);
  const std::vector<size_t> less_bytes =
      through_tmux ? std::vector<size_t>{} : learn_refresh_bytes(setup, less);
  Samples down, up;
  for (int i = 0; i < setup.settings.runs; ++i) {
    time_keys(setup, zelmor, zelmor_bytes, down.ours, up.ours);
    time_keys(setup, less, less_bytes, down.anchor, up.anchor);
  }
  const std::string where = through_tmux ? ", through tmux" : ", 80x25 pseudo-terminal";
  return {make_row("one PgDn in the reader" + where, "`less` f (a screen forward)", down,
                   {false, 1.0}, true),
          make_row("one PgUp in the reader" + where, "`less` b (a screen back)", up, {false, 1.0},
                   true)};
}

// The catalogue's first screen and less's on `long_text`, in turn, each
// timed by `shown` (the program's arguments, the marker that ends its run).
using ShownTimer = std::function<Outcome(const std::vector<std::string>&, const std::string&)>;

Samples first_screens(const Setup& setup, const TextSet& set, const std::string& long_text,
                      const ShownTimer& shown) {
  return interleaved(
      setup.settings.runs, [&] { return shown({set.library}, kCatalogueMarker); },
      [&] {
        return shown({setup.less, long_text}, long_text);
      });
}

Row catalogue_row(const Setup& setup, const TextSet& set, const std::string& long_text) {
  const auto shown = [&](const std::vector<std::string>& argv, const std::string& marker) {
    const Outcome outcome = bench::run_until_shown({argv, g_work}, marker, setup.term, 25, 80);
    if (outcome.seconds < 0) fail(argv[0] + " never showed \"" + marker + "\"");
    return outcome;
  };
  const Samples samples = first_screens(setup, set, long_text, shown);
  return make_row("catalogue first screen, 80x25, " + std::to_string(set.files.size()) + " texts",
                  "`less` first screen of the 200 MB text", samples, {false, 1.0}, true);
}

// The same first screens through tmux: for each run a tmux client of the
// benchmark's own server on a new 80x26 pseudo-terminal that opens a
// session of 80x25 (a status row below) running the program, timed from
// the client's start until its output holds the marker; then the client is
// killed and the session ended, untimed. tmux's own drawing is in both.
Row catalogue_tmux_row(const Setup& setup, const TextSet& set, const std::string& long_text) {
  const TmuxServer tmux(setup);
  int sessions = 0;
  const auto shown = [&](const std::vector<std::string>& argv, const std::string& marker) {
    const std::string name = "run" + std::to_string(++sessions);
    const Outcome outcome =
        bench::run_until_shown({tmux.client(name, argv), g_work}, marker, setup.term, 26, 80);
    bench::run(tmux.command({"kill-session", "-t", name}));
    if (outcome.seconds < 0) fail(argv[0] + " never showed \"" + marker + "\" through tmux");
    return outcome;
  };
  const Samples samples = first_screens(setup, set, long_text, shown);
  return make_row(
      "catalogue first screen through tmux, 80x25, " + std::to_string(set.files.size()) + " texts",
      "`less` first screen of the 200 MB text, through tmux", samples, {false, 1.0}, true);
}

// `--cat` of the one stored text to /dev/null beside `cat` of its file.
Row cat_row(const Setup& setup, const TextSet& set) {
  const Command zelmor{{set.library, "--cat", "BIG.TXT"}, g_work};
  const Command cat{{setup.cat, set.files[0]}, g_work};
  const Samples samples = interleaved(
      runs_for(setup, set), [&] { return expect_status(bench::run(zelmor), 0, "--cat"); },
      [&] { return expect_status(bench::run(cat), 0, "cat"); });
  return make_row("`--cat` of one " + size_name(set) + " text > /dev/null", "`cat` of its file",
                  samples, {false, 1.0}, set.bytes < 100 * kMB);
}

// `--grep` of a word the one stored text does not hold, beside `grep -i`
// of its file, both in the C.UTF-8 locale.
Row grep_text_row(const Setup& setup, const TextSet& set) {
  const Command zelmor{{set.library, "--grep", kAbsentWord}, g_work};
  const Command grep{{setup.grep, "-i", kAbsentWord, set.files[0]}, g_work};
  setenv("LC_ALL", "C.UTF-8", 1);
  const Samples samples = interleaved(
      runs_for(setup, set), [&] { return expect_status(bench::run(zelmor), 1, "--grep"); },
      [&] { return expect_status(bench::run(grep), 1, "grep -i"); });
  unsetenv("LC_ALL");
  return make_row("`--grep needle` in one " + size_name(set) + " text",
                  "`LC_ALL=C.UTF-8 grep -i needle` of its file", samples, {false, 1.0},
                  set.bytes < 100 * kMB);
}

// `--list` of the 99 texts beside `ls -l` of their directory, and beside the
// floor of a program that re-executes itself: a short run that only reads.
std::vector<Row> list_rows(const Setup& setup, const TextSet& set) {
  const Command zelmor{{set.library, "--list"}, g_work};
  const Command ls{{setup.ls, "-l", fs::path(set.files[0]).parent_path()}, g_work};
  const Command bare{{setup.floor}, g_work};
  const auto ours = [&] { return expect_status(bench::run(zelmor), 0, "--list"); };
  const Samples beside_ls = interleaved(setup.settings.startup_runs, ours,
                                        [&] { return expect_status(bench::run(ls), 0, "ls -l"); });
  const Samples beside_floor = interleaved(setup.settings.startup_runs, ours, [&] {
    return expect_status(bench::run(bare), 0, "reexec_floor");
  });
  return {make_row("`--list` of " + std::to_string(set.files.size()) + " texts > /dev/null",
                   "`ls -l` of their directory", beside_ls, {false, 1.0}, true),
          make_row("start-up of a short read-only run (`--list`, the same)",
                   "a tiny static program re-executing itself (`reexec_floor`)", beside_floor,
                   {true, 0.0005}, true)};
}

// Compaction of a library of 50 texts of 20 MB with every other one removed,
// beside what the same result costs with plain commands: `cp` of a file
// holding exactly the compacted library's bytes to a new name, `sync -f` of
// it, and `mv` of it over the old library (whose blocks the rename frees,
// as the compaction's does). The three run one after the other and are
// timed together. The old library is a fresh copy before every run.
Row compact_row(const Setup& setup, const TextSet& set) {
  const fs::path holes = g_work / "lib-holes", target = g_work / "lib-compact",
                 anchor_target = g_work / "lib-anchor", compacted = g_work / "lib-compacted",
                 anchor_new = g_work / "anchor.new";
  fresh_copy(set.library, holes);
  Command remove{{holes, "--remove"}, g_work};
  for (size_t i = 1; i < set.files.size(); i += 2) {
    remove.argv.push_back(fs::path(set.files[i]).filename().string());
  }
  expect_status(bench::run(remove), 0, "--remove");
  fresh_copy(holes, compacted);
  expect_status(bench::run({{compacted, "--compact"}, g_work}), 0, "--compact");
  const int64_t live = static_cast<int64_t>(fs::file_size(compacted));
  const Command zelmor{{target, "--compact"}, g_work};
  const Command cp{{setup.cp, compacted, anchor_new}, g_work};
  const Command sync_file{{setup.sync, "-f", anchor_new}, g_work};
  const Command mv{{setup.mv, anchor_new, anchor_target}, g_work};
  const Samples samples = interleaved(
      setup.settings.large_runs,
      [&] {
        fresh_copy(holes, target);
        const Outcome outcome = expect_status(bench::run(zelmor), 0, "--compact");
        expect_size(target, live, "--compact");
        return outcome;
      },
      [&] {
        fresh_copy(holes, anchor_target);
        Outcome sum = expect_status(bench::run(cp), 0, "cp");
        sum.seconds += expect_status(bench::run(sync_file), 0, "sync -f").seconds;
        sum.seconds += expect_status(bench::run(mv), 0, "mv").seconds;
        return sum;
      });
  for (const fs::path& file : {holes, target, anchor_target, compacted}) fs::remove(file);
  return make_row(
      "`--compact`, 50 texts of 20 MB, every other one removed",
      "`cp` of the same " + std::to_string(live / kMB) + " MB + `sync -f` + `mv` over the old file",
      samples, {false, 1.1}, false);
}

std::string format_time(double seconds, bool milliseconds) {
  char text[32];
  if (milliseconds) {
    std::snprintf(text, sizeof text, seconds < 0.001 ? "%.3f ms" : "%.2f ms", seconds * 1000);
  } else {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  }
  return text;
}

// The share of the machine's CPU the other processes used while the row
// was measured, and how often it was measured to find that quiet a try.
std::string others_cell(const Row& row) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f%%", row.others * 100);
  return row.tries > 1 ? std::string(text) + " (" + std::to_string(row.tries) + " tries)" : text;
}

std::vector<std::string> cells(const Row& row) {
  char compare[32], goal[32];
  bool met;
  if (row.goal.none) {
    std::snprintf(compare, sizeof compare, "%+.2f ms", (row.ours - row.theirs) * 1000);
    std::snprintf(goal, sizeof goal, "-");
    met = true;
  } else if (row.goal.difference) {
    const double difference = row.ours - row.theirs;
    std::snprintf(compare, sizeof compare, "%+.2f ms", difference * 1000);
    std::snprintf(goal, sizeof goal, "<= %+.1f ms", row.goal.limit * 1000);
    met = difference <= row.goal.limit;
  } else {
    const double ratio = row.ours / row.theirs;
    std::snprintf(compare, sizeof compare, "%.2f", ratio);
    std::snprintf(goal, sizeof goal, "<= %.1f", row.goal.limit);
    met = ratio <= row.goal.limit;
  }
  return {row.work,
          format_time(row.ours, row.milliseconds),
          row.anchor + ": " + format_time(row.theirs, row.milliseconds),
          compare,
          goal,
          row.goal.none ? "-"
          : met         ? "yes"
                        : "no",
          row.peak_kb > 0 ? std::to_string(row.peak_kb) + " KB" : "(in this process)",
          others_cell(row)};
}

void print_table(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> lines{
      {"work", "Zelmor", "anchor", "ratio", "goal", "met?", "Zelmor peak memory", "others' CPU"}};
  for (const Row& row : rows) lines.push_back(cells(row));
  std::vector<size_t> widths(lines[0].size(), 3);
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  const auto print_line = [&](const std::vector<std::string>& line) {
    for (size_t i = 0; i < line.size(); ++i) {
      std::printf("| %-*s ", static_cast<int>(widths[i]), line[i].c_str());
    }
    std::printf("|\n");
  };
  print_line(lines[0]);
  std::vector<std::string> rule;
  for (size_t width : widths) rule.push_back(std::string(width, '-'));
  print_line(rule);
  for (size_t i = 1; i < lines.size(); ++i) print_line(lines[i]);
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int option; (option = getopt(argc, argv, "n:s:l:m:c:d:z:o:e")) != -1;) {
    switch (option) {
      case 'n':
        settings.runs = std::max(1, std::atoi(optarg));
        break;
      case 's':
        settings.startup_runs = std::max(1, std::atoi(optarg));
        break;
      case 'l':
        settings.large_runs = std::max(1, std::atoi(optarg));
        break;
      case 'm':
        settings.largest_mb = std::atoi(optarg);
        break;
      case 'c':
        settings.contested = std::atof(optarg) / 100;
        break;
      case 'd':
        settings.directory = optarg;
        break;
      case 'z':
        settings.container = optarg;
        break;
      case 'o':
        settings.only = optarg;
        break;
      case 'e':
        settings.exact = true;
        break;
      default:
        std::fprintf(stderr,
                     "usage: bench_table [-n RUNS] [-s START_UP_RUNS] [-l LARGE_RUNS] "
                     "[-m LARGEST_MB] [-c PERCENT] [-d DIRECTORY] [-z CONTAINER] [-o STEP [-e]]\n");
        std::exit(2);
    }
  }
  if (settings.directory.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    settings.directory = tmp && *tmp ? tmp : "/tmp";
  }
  return settings;
}

// An empty library from the program's own `template`, and one copy of it
// filled with `set` by an untimed import.
std::string make_empty_library(const Settings& settings) {
  std::error_code error;
  const fs::path container = fs::canonical(settings.container, error);
  if (error) fail("no container at " + settings.container);
  expect_status(bench::run({{container, "template"}, g_work}), 0, "zelmor template");
  const fs::path written = g_work / "ZELMOR.EXE";
  if (!fs::exists(written)) fail("zelmor template wrote no ZELMOR.EXE");
  return written;
}

void fill_library(const Setup& setup, TextSet& set, const std::string& name) {
  set.library = g_work / name;
  fresh_copy(setup.empty, set.library);
  expect_status(bench::run({{set.library, set.pattern}, g_work}), 0, "the import");
  expect_stored(setup, set.library, set, "the import");
}

void print_heading(const Setup& setup, double others) {
  utsname system{};
  uname(&system);
  std::printf(
      "Zelmor beside plain commands on the same data, each Zelmor run followed by its anchor's;\n"
      "medians of %d runs (start-up: %d; texts of 1000 MB and more: %d). %ld cores, Linux %s,\n"
      "work directory on %s. The catalogue and less run on a pseudo-terminal of 80x25\n"
      "(TERM=%s), not through tmux. Others' CPU: the share of all cores' time that other\n"
      "processes used while the row was measured (%.1f%% over the whole run); a row above\n"
      "%.0f%% was measured again, up to %d times, and its quietest try is shown.\n\n",
      setup.settings.runs, setup.settings.startup_runs, setup.settings.large_runs,
      sysconf(_SC_NPROCESSORS_ONLN), system.release, file_system(g_work).c_str(),
      setup.term.c_str(), others * 100, setup.settings.contested * 100, kTries);
}

// One step of the table: its name (as printed on standard error, and
// matched by -o) and the rows it measures. A new row is one more step.
struct Step {
  std::string name;
  std::function<std::vector<Row>()> measure;
};

// The data sets, each written the first time a step asks for it.
class Data {
 public:
  explicit Data(const Setup& setup) : setup_(setup) {}
  TextSet& many() { return made(many_, "many", 99, kMB, "lib-many"); }
  TextSet& one() { return made(one_, "one", 1, 200 * kMB, "lib-one"); }
  TextSet& scaled(int mb) {
    return made(scaled_[mb], "scale" + std::to_string(mb), 1, mb * kMB,
                "lib-scale" + std::to_string(mb));
  }
  TextSet& holes() { return made(holes_, "holes", 50, 20 * kMB, "lib-fifty"); }
  TextSet& keys() {
    if (keys_.files.empty()) {
      keys_ = make_varied_text("keys", 20000);
      fill_library(setup_, keys_, "lib-keys");
    }
    return keys_;
  }

 private:
  TextSet& made(TextSet& set, const std::string& directory, int count, int64_t bytes,
                const std::string& library) {
    if (set.files.empty()) {
      std::fprintf(stderr, "  writing %s\n", directory.c_str());
      set = make_texts(directory, count, bytes);
      fill_library(setup_, set, library);
    }
    return set;
  }

  const Setup& setup_;
  TextSet many_, one_, holes_, keys_;
  std::map<int, TextSet> scaled_;
};

std::vector<Step> plan_steps(const Setup& setup, Data& data, const std::string& empty_library,
                             long& floor_kb) {
  const auto one_row = [](std::function<Row()> measure) {
    return [measure] { return std::vector<Row>{measure()}; };
  };
  std::vector<Step> plan{
      {"import of many", one_row([&] {
         return import_row(setup, "import 99 files of 1 MB, synced (the default)",
                           "`cat` of the same >> a copy of the container, then `sync -f`",
                           data.many(), Syncing::kDefault);
       })},
      {"import of many unsynced", one_row([&] {
         return import_row(setup, "import 99 files of 1 MB, `ZELMOR_SYNC=0`",
                           "`cat` of the same >> a copy of the container", data.many(),
                           Syncing::kOff);
       })},
      {"export of many", one_row([&] {
         return export_row(setup, "export 99 files of 1 MB (`printf y \\| ./lib export`), synced",
                           "`cp` of the same into an empty directory, then `sync -f`", data.many(),
                           Syncing::kDefault);
       })},
      {"export of many unsynced", one_row([&] {
         return export_row(setup, "export 99 files of 1 MB, `ZELMOR_SYNC=0`",
                           "`cp` of the same into an empty directory", data.many(), Syncing::kOff);
       })},
      {"start-up", [&] { return startup_rows(setup, empty_library, floor_kb); }},
      {"start-up opened as data",
       one_row([&] { return as_data_startup_row(setup, empty_library); })},
      {"--list", [&] { return list_rows(setup, data.many()); }},
      {"catalogue", one_row([&] {
         // Its anchor is less on the 200 MB text.
         const std::string long_text = fs::relative(data.one().files[0], g_work);
         return catalogue_row(setup, data.many(), long_text);
       })},
      {"catalogue through tmux", one_row([&] {
         const std::string long_text = fs::relative(data.one().files[0], g_work);
         return catalogue_tmux_row(setup, data.many(), long_text);
       })},
      {"PgDn and PgUp", [&] { return key_rows(setup, data.keys(), false); }},
      {"PgDn and PgUp through tmux", [&] { return key_rows(setup, data.keys(), true); }},
      {"library search", one_row([&] { return library_search_row(setup, data.many()); })},
      {"catalogue search", one_row([&] { return catalogue_search_row(setup, data.many(), 1); })},
      {"catalogue search again",
       one_row([&] { return catalogue_search_row(setup, data.many(), 2); })},
      {"End", one_row([&] { return reader_row(setup, data.one(), true); })},
      {"marked page", one_row([&] { return reader_row(setup, data.one(), false); })},
      {"--compact", one_row([&] { return compact_row(setup, data.holes()); })},
      {"upgrade", one_row([&] { return upgrade_row(setup); })},
  };
  // The scaling rows: each kind of work at every size, so that a cost
  // growing faster than the text shows from one row to the next.
  for (const int mb : kScalingMB) {
    if (mb > setup.settings.largest_mb) continue;
    const std::string size = " of " + std::to_string(mb) + " MB";
    const std::string file = std::to_string(mb) + " MB file";
    for (const Syncing syncing : {Syncing::kDefault, Syncing::kOff}) {
      const bool synced = syncing == Syncing::kDefault;
      const std::string how = synced ? ", synced" : ", `ZELMOR_SYNC=0`";
      const std::string step = synced ? "" : " unsynced";
      const std::string cat = synced ? "`cat big >> copy; sync -f copy`" : "`cat big >> copy`";
      const std::string cp = synced ? "`cp big dir/; sync -f dir`" : "`cp big dir/`";
      plan.push_back({"import" + size + step, one_row([&, mb, file, how, cat, syncing] {
                        return import_row(setup, "import one " + file + how, cat, data.scaled(mb),
                                          syncing);
                      })});
      plan.push_back({"export" + size + step, one_row([&, mb, file, how, cp, syncing] {
                        return export_row(setup, "export one " + file + how, cp, data.scaled(mb),
                                          syncing);
                      })});
    }
    plan.push_back({"--cat" + size, one_row([&, mb] { return cat_row(setup, data.scaled(mb)); })});
    plan.push_back(
        {"--grep" + size, one_row([&, mb] { return grep_text_row(setup, data.scaled(mb)); })});
    plan.push_back(
        {"End" + size, one_row([&, mb] { return reader_row(setup, data.scaled(mb), true); })});
  }
  return plan;
}

// Measures a step, again while others used more of the machine than the
// settings allow; the quietest try's rows, marked with its share.
std::vector<Row> measure_quietly(const Setup& setup, const Step& step) {
  std::vector<Row> quietest;
  double least = 2;
  int tries = 0;
  while (tries < kTries) {
    ++tries;
    bench::OthersCpu others;
    others.start();
    std::vector<Row> rows = step.measure();
    const double share = others.share();
    if (share < least) {
      least = share;
      quietest = std::move(rows);
    }
    if (share <= setup.settings.contested) break;
    std::fprintf(stderr, "  others used %.1f%% of the CPU meanwhile: measured again\n",
                 share * 100);
  }
  for (Row& row : quietest) {
    row.others = least;
    row.tries = tries;
  }
  return quietest;
}

}  // namespace

int main(int argc, char** argv) {
  Setup setup;
  setup.settings = parse(argc, argv);
  std::string pattern = setup.settings.directory + "/zelmor-table-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("cannot make a directory under " + setup.settings.directory);
  g_work = pattern;
  setup.cat = on_path("cat");
  setup.cp = on_path("cp");
  setup.truth = on_path("true");
  setup.less = on_path("less");
  setup.grep = on_path("grep");
  setup.ls = on_path("ls");
  setup.mv = on_path("mv");
  setup.sh = on_path("sh");
  setup.env = on_path("env");
  setup.sync = on_path("sync");
  setup.tmux = on_path("tmux");
  setup.term = pick_term();
  setup.floor = fs::read_symlink("/proc/self/exe").parent_path() / "reexec_floor";
  if (access(setup.floor.c_str(), X_OK) != 0) fail("no reexec_floor beside this benchmark");

  std::fprintf(stderr, "writing the texts and the libraries in %s as the steps need them\n",
               g_work.c_str());
  bench::OthersCpu whole_run;
  whole_run.start();
  setup.empty = make_empty_library(setup.settings);
  const std::string empty_library = g_work / "lib-empty";
  fresh_copy(setup.empty, empty_library);
  Data data(setup);

  std::vector<Row> rows;
  long floor_kb = 0;
  for (const Step& step : plan_steps(setup, data, empty_library, floor_kb)) {
    const bool wanted = setup.settings.exact
                            ? step.name == setup.settings.only
                            : step.name.find(setup.settings.only) != std::string::npos;
    if (!wanted) continue;
    std::fprintf(stderr, "%s\n", step.name.c_str());
    for (Row& row : measure_quietly(setup, step)) rows.push_back(std::move(row));
  }

  print_heading(setup, whole_run.share());
  print_table(rows);
  std::printf(
      "\nPeak memory: the largest ru_maxrss of Zelmor's runs in the row, both images of its\n"
      "re-execution included; /bin/true shows %ld KB measured the same way.\n",
      floor_kb);
  fs::remove_all(g_work);
  return 0;
}

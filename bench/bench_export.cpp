// Export throughput side by side with cp of the same files: 100 files of
// 1 MB, and one of 200 MB. Each export runs in-process through export_entries,
// room reservation included, from a container holding exactly those files;
// cp copies the same files from a plain folder. Page cache warm for both;
// best of RUNS, output folders emptied before every run.
// Usage: bench_export [RUNS] [WORK_DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console/backend_headless.h"
#include "platform/console/console.h"
#include "platform/process/run_end.h"
#include "store/container.h"
#include "store/record.h"
#include "transfer/export.h"

namespace fs = std::filesystem;
using namespace zelmor;

namespace {

// build_container writes this many filler bytes ahead of the record, and time_export hands the
// same number to Container, so the two uses must agree for the record to be found.
constexpr size_t kImageSize = 38326;
constexpr size_t kMB = 1000 * 1000;

// main fills in the label, files and paths, and build_container adds up total. Building the same
// set twice would double total and, with it, every offset and rate.
struct Set {
  std::string label;
  std::vector<std::pair<std::string, size_t>> files;  // DOS name, size
  fs::path source;                                    // plain folder for cp
  fs::path container;
  int64_t total = 0;
};

// The block is refilled for each pass and cut to what is left: a 1 MB file takes one pass and uses
// 1,000,000 of its 1,048,576 bytes, while 200 MB takes 191 passes, the last writing 770,560.
void write_pattern(const fs::path& path, size_t size, uint32_t seed) {
  std::vector<char> block(1 << 20);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (size_t done = 0; done < size;) {
    for (auto& c : block) {
      seed = seed * 1664525u + 1013904223u;
      // The letter comes from the top eight bits, because the low bits of such a generator repeat
      // after short cycles.
      c = static_cast<char>('a' + (seed >> 24) % 26);
    }
    const size_t n = std::min(block.size(), size - done);
    out.write(block.data(), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Image, record, then every file's bytes in order, as an import leaves them.
void build_container(Set& set) {
  file_record_type record = blank_record();
  for (const auto& [name, size] : set.files) set.total += static_cast<int64_t>(size);
  // Offsets count back from the end of the container. With 100 files of 1 MB, entry 1 gets
  // 100,000,000, entry 2 gets 99,000,000 and entry 100 gets 1,000,000.
  int64_t from_end = set.total;
  std::ofstream out(set.container, std::ios::binary | std::ios::trunc);
  out.write(std::string(kImageSize, 'I').data(), kImageSize);
  for (size_t i = 0; i < set.files.size(); ++i) {
    // Entries are numbered from 1, the vector from 0.
    const int k = static_cast<int>(i) + 1;
    record[k].name.assign(set.files[i].first);
    record[k].size = static_cast<int32_t>(set.files[i].second);
    record[k].offset = static_cast<int32_t>(from_end);
    record[k].time = 0x2A4B6C8D;
    from_end -= static_cast<int64_t>(set.files[i].second);
  }
  const RecordBytes bytes = encode_record(record);
  out.write(reinterpret_cast<const char*>(bytes.data()), kRecordSize);
  for (const auto& [name, size] : set.files) {
    std::ifstream in(set.source / name, std::ios::binary);
    // Inserting an empty file would set failbit on out and drop the files after it, so every size
    // must be above zero.
    out << in.rdbuf();
  }
}

void empty_folder(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double time_export(const Set& set, const fs::path& out) {
  empty_folder(out);
  // export_entries is given no destination. The folder has just been deleted and recreated, so the
  // process must enter it again on every run or it would stay in the deleted one.
  fs::current_path(out);
  HeadlessTerminal terminal;
  Console console(terminal);
  Container container(set.container.string(), kImageSize);
  container.read_or_end_run();
  // Opening the container and reading its record stay outside the timing.
  const auto start = std::chrono::steady_clock::now();
  try {
    export_entries(console, container, 1, container.count());
  } catch (const RunEnded& ended) {
    std::fprintf(stderr, "export ended the run with code %d\n", ended.code.value_or(0));
    std::exit(1);
  }
  return seconds_since(start);
}

double time_cp(const Set& set, const fs::path& out) {
  empty_folder(out);
  std::string command = "cp";
  for (const auto& [name, size] : set.files) command += " '" + (set.source / name).string() + "'";
  command += " '" + out.string() + "'";
  // The time includes starting the shell and one cp process for the whole set.
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::exit(1);
  return seconds_since(start);
}

template <typename F>
double best_of(int runs, F f) {
  // Larger than any real time, so the first timed run replaces it. With runs at 3, f is called
  // four times and the first result is dropped.
  double best = 1e30;
  f();  // warm-up: page cache and directory
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number; raising it to 1 keeps best_of from returning its 1e30
  // start value.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = argc > 2 ? std::string(argv[2]) + "/zelmor-bench-XXXXXX"
                                 : std::string(tmp && *tmp ? tmp : "/tmp") + "/zelmor-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this call.
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;

  std::vector<Set> sets(2);
  sets[0].label = "100 files of 1 MB";
  for (int i = 0; i < 100; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    sets[0].files.emplace_back(name, kMB);
  }
  sets[1].label = "1 file of 200 MB";
  sets[1].files.emplace_back("BIG.TXT", 200 * kMB);
  for (size_t s = 0; s < sets.size(); ++s) {
    Set& set = sets[s];
    set.source = work / ("src" + std::to_string(s));
    set.container = work / ("box" + std::to_string(s)) / "LIB.EXE";
    fs::create_directories(set.source);
    fs::create_directories(set.container.parent_path());
    uint32_t seed = 1;
    // The sources must exist before build_container, which copies their bytes.
    for (const auto& [name, size] : set.files) write_pattern(set.source / name, size, seed++);
    build_container(set);
  }

  std::printf("best of %d, warm cache             cp MB/s   export MB/s   export/cp\n", runs);
  for (const Set& set : sets) {
    const double cp = best_of(runs, [&] { return time_cp(set, work / "out-cp"); });
    const double ex = best_of(runs, [&] { return time_export(set, work / "out-export"); });
    const double mb = static_cast<double>(set.total) / kMB;
    // The size cancels out of the ratio: 0.10 s for cp and 0.125 s for the export give 0.80.
    std::printf("%-30s %11.0f %13.0f %11.2f\n", set.label.c_str(), mb / cp, mb / ex, cp / ex);
  }
  std::printf("goal: export/cp >= 0.80\n");
  // The last export left the process inside work, so it steps out before the tree is deleted.
  fs::current_path(work.parent_path());
  fs::remove_all(work);
  return 0;
}

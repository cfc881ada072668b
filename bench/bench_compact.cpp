// Compaction beside its anchor: a library of 99 texts of 1 MB with every
// other one removed (49.5 MB of free space), compacted in process through
// compact_or_end_run, against `cp` of a file holding exactly the live bytes
// followed by `sync` of that file (a compaction syncs its new file; cp alone
// does not). Page cache warm for both; the library is rebuilt before every
// run and everything synced, outside the timing; best of RUNS.
// Usage: bench_compact [RUNS] [WORK_DIR]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process/run_end.h"
#include "store/compaction.h"
#include "store/container.h"
#include "store/record.h"

namespace fs = std::filesystem;
using namespace zelmor;

namespace {

constexpr size_t kImageSize = 38326;
constexpr size_t kMB = 1000 * 1000;
constexpr int kTexts = 99;

std::vector<char> pattern(size_t size, uint32_t seed) {
  std::vector<char> bytes(size);
  for (auto& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (seed >> 24) % 26);
  }
  return bytes;
}

// The library as 99 imports and 49 removals leave it, and a file of the
// live bytes alone.
void build(const fs::path& library, const fs::path& live) {
  file_record_type record = blank_record();
  const int64_t total = static_cast<int64_t>(kTexts * kMB);
  std::ofstream out(library, std::ios::binary | std::ios::trunc);
  std::ofstream live_out(live, std::ios::binary | std::ios::trunc);
  out.write(std::string(kImageSize, 'I').data(), kImageSize);
  int n = 0;
  for (int i = 0; i < kTexts; ++i) {
    if (i % 2 == 1) continue;  // removed
    Entry& e = record[++n];
    e.name.assign("F" + std::to_string(100 + i) + ".TXT");
    e.size = static_cast<int32_t>(kMB);
    e.offset = static_cast<int32_t>(total - static_cast<int64_t>(i * kMB));
    e.view.text_colour = 15;
    e.view.marked_page = 1;
  }
  const RecordBytes bytes = encode_record(record);
  out.write(reinterpret_cast<const char*>(bytes.data()), kRecordSize);
  for (int i = 0; i < kTexts; ++i) {
    const std::vector<char> text = pattern(kMB, static_cast<uint32_t>(i + 1));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (i % 2 == 0) live_out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double time_compaction(const fs::path& pristine, const fs::path& library) {
  fs::copy_file(pristine, library, fs::copy_options::overwrite_existing);
  // The copy's own write-back is no part of the compaction's time.
  ::sync();
  Container container(library.string(), kImageSize);
  container.read_or_end_run();
  const auto start = std::chrono::steady_clock::now();
  try {
    compact_or_end_run(container);
  } catch (const RunEnded& ended) {
    std::fprintf(stderr, "compaction ended the run with code %d: %s\n", ended.code.value_or(0),
                 ended.reason.c_str());
    std::exit(1);
  }
  return seconds_since(start);
}

double time_cp_sync(const fs::path& live, const fs::path& copy) {
  fs::remove(copy);
  ::sync();
  const std::string command =
      "cp '" + live.string() + "' '" + copy.string() + "' && sync '" + copy.string() + "'";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::exit(1);
  return seconds_since(start);
}

// The anchor and the removal of a file as large as the old library, which a
// compaction also pays for: the old file's blocks are freed when its last
// descriptor closes, after the rename.
double time_cp_sync_rm(const fs::path& live, const fs::path& copy, const fs::path& pristine,
                       const fs::path& old) {
  fs::remove(copy);
  fs::copy_file(pristine, old, fs::copy_options::overwrite_existing);
  ::sync();
  const std::string command = "cp '" + live.string() + "' '" + copy.string() + "' && sync '" +
                              copy.string() + "' && rm '" + old.string() + "'";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::exit(1);
  return seconds_since(start);
}

template <typename F>
double best_of(int runs, F f) {
  double best = 1e30;
  f();  // warm-up
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const char* tmp = std::getenv("TMPDIR");
  std::string where = argc > 2 ? std::string(argv[2]) + "/zelmor-bench-XXXXXX"
                               : std::string(tmp && *tmp ? tmp : "/tmp") + "/zelmor-bench-XXXXXX";
  if (!mkdtemp(where.data())) return 1;
  const fs::path work = where;
  build(work / "pristine", work / "live");

  const double cp = best_of(runs, [&] { return time_cp_sync(work / "live", work / "copy"); });
  const double compact =
      best_of(runs, [&] { return time_compaction(work / "pristine", work / "LIB.EXE"); });
  const double cp_rm = best_of(runs, [&] {
    return time_cp_sync_rm(work / "live", work / "copy", work / "pristine", work / "old");
  });
  const double live_mb = static_cast<double>((kTexts + 1) / 2 * kMB) / kMB;
  std::printf("best of %d, warm cache; %d texts of 1 MB, every other one removed\n", runs, kTexts);
  std::printf("  anchor: cp + sync of the %.0f MB of live bytes   %8.3f s\n", live_mb, cp);
  std::printf("  zelmor --compact                              %8.3f s\n", compact);
  std::printf("  compact / anchor                              %8.2f   (goal <= 1.20)\n",
              compact / cp);
  std::printf(
      "  for reference: cp + sync + rm of a file as large as the old library  %8.3f s"
      " (compact / this %.2f)\n",
      cp_rm, compact / cp_rm);
  fs::remove_all(work);
  return 0;
}

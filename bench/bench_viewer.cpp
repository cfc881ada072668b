// The viewer on a 200 MB stored file, on the headless console (the engine:
// rendering, paging, block reads and the virtual screen; no terminal
// output): opening to the first page, PgDn, PgUp near the start and deep in
// the file, the silent run to a marked page, opening at marked page 2000,
// End from page 1 (every page rendered silently up to the last) and End
// again after End and Home (the page table knows every start); once
// on a code page 437 text and once on a UTF-8 text of the same lines with
// about one letter in five of two to four bytes (accented, box drawing,
// wide), and the ratio of the two (goal: UTF-8 within 1.2x). Beside them the
// anchor: the system's `less` in a pseudo-terminal of 80x25, opening each
// text, going to its end (with -n and plain) and opening at the line that
// begins page 2000 (lines of the code page 437 text never wrap, so a page
// is 22 of them). Prints one table per text, the ratios, the anchors and
// the peak resident memory.
//
// Anchor commands, each timed from the start of the process until its
// prompt appears (a conditional prompt tells the top from the end):
//   less -n -Ps'?eLESS-END:LESS-TOP.' big.txt
//   less -n -Ps'?eLESS-END:LESS-TOP.' +G big.txt
//   less -Ps'?eLESS-END:LESS-TOP.' +G big.txt
//   less -PsLESS-AT. +43979g big.txt
//
//   bench_viewer [megabytes]   (default 200)
//
// One viewing alone, for a profiler (`valgrind --tool=callgrind
// --collect-atstart=no --toggle-collect='zelmor::display_file*'`): writes
// one text, then times End from page 1, or the opening at marked page 2000:
//   bench_viewer --once end|page2000 cp437|utf8|latin1|rows63 [megabytes]   (default 20)
// The Latin-1 text has the UTF-8 text's accented letters as single bytes;
// the reader finds it code page 437 and is switched to Latin-1 (F3) first.
// rows63 is bench_table's text: rows of 63 letters, each ended by a 10.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "big_text_view.h"
#include "platform/console/backend_headless.h"
#include "platform/console/keys.h"
#include "process_runner.h"
#include "store/record.h"
#include "text/container_text_source.h"
#include "viewer/display_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelmor::keys::KeyEvent;

constexpr size_t kImageSize = 4096;
constexpr int kMarkedPage = 2000;
constexpr int kMarkedLine = (kMarkedPage - 1) * 22 + 1;

// kRows63: bench_table's text, rows of 63 letters and a line feed.
enum class TextKind { kCp437, kUtf8, kLatin1, kRows63 };

// The letters of the UTF-8 text beside plain ones: two bytes one cell,
// three bytes one cell, three bytes two cells, four bytes two cells.
constexpr const char* kUtf8Letters[] = {"\xC3\xA9",     "\xC3\xBC",        "\xC5\x99",
                                        "\xC3\xB1",     "\xE2\x94\x80",    "\xE2\x82\xAC",
                                        "\xE6\xBC\xA2", "\xF0\x9F\x98\x80"};
// The Latin-1 text's letters in their place: accented letters, signs, and
// Windows-1252's euro, all of one cell.
constexpr const char* kLatin1Letters[] = {"\xE9", "\xFC", "\xF8", "\xF1",
                                          "\xA7", "\x80", "\xC6", "\xE5"};

// Text lines of 0 to 79 characters with CR LF, written in chunks so that the
// file never sits in memory whole; in UTF-8 about one letter in five is one
// of kUtf8Letters (the rare wide ones can make a line wrap).
struct WrittenText {
  int64_t bytes = 0;
  int64_t lines = 0;
};

WrittenText write_container(const std::string& path, const std::string& text_path, int64_t bytes,
                            TextKind kind) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::ofstream text(text_path, std::ios::binary | std::ios::trunc);
  out.write(std::string(kImageSize, '\x90').data(), kImageSize);
  zelmor::file_record_type record = zelmor::blank_record();
  record[1].name.assign("BIG.TXT     ");
  record[1].size = static_cast<int32_t>(bytes);
  record[1].offset = static_cast<int32_t>(bytes);
  const zelmor::RecordBytes encoded = zelmor::encode_record(record);
  out.write(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  uint32_t state = 12345;
  std::string chunk;
  int64_t written = 0;
  int64_t lines = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      state = state * 1664525u + 1013904223u;
      const size_t length = kind == TextKind::kRows63 ? 63 : (state >> 8) % 80;
      for (size_t i = 0; i < length; ++i) {
        const uint32_t pick =
            kind == TextKind::kRows63 ? chunk.size() % 64 % 26 : (state >> (i % 24)) % 26;
        const uint32_t other = (state >> ((i + 7) % 24)) % 40;
        if (kind == TextKind::kUtf8 && other < 8) {
          chunk += kUtf8Letters[other == 7 ? (pick % 4 == 0 ? 7 : 0) : other];
        } else if (kind == TextKind::kLatin1 && other < 8) {
          chunk += kLatin1Letters[other];
        } else {
          chunk += static_cast<char>('a' + pick);
        }
      }
      chunk += kind == TextKind::kRows63 ? "\n" : "\r\n";
      ++lines;
    }
    const auto n = static_cast<std::streamsize>(std::min<int64_t>(bytes - written, chunk.size()));
    out.write(chunk.data(), n);
    text.write(chunk.data(), n);
    written += n;
  }
  return WrittenText{written, lines};
}

// A terminal that shows nothing and plays runs of keys, keeping no
// transcript, so the memory measured is the viewer's; it notes the time of
// every wait for a key numbered first..last (0 = the first wait).
class BenchTerminal : public zelmor::Terminal {
 public:
  struct Run {
    KeyEvent key;
    int count;
  };
  BenchTerminal(std::vector<Run> runs, int first, int last)
      : runs_(std::move(runs)), first_(first), last_(last) {}

  int video_mode() const override { return 3; }
  void present(const zelmor::ScreenType&, const zelmor::CursorState&) override {}
  bool key_waiting() override { return false; }
  KeyEvent wait_key() override {
    if (waits_ >= first_ && waits_ <= last_) marks.push_back(Clock::now());
    ++waits_;
    while (run_ < runs_.size() && runs_[run_].count == 0) ++run_;
    if (run_ == runs_.size()) return zelmor::keys::kEscape;
    --runs_[run_].count;
    return runs_[run_].key;
  }

  std::vector<Clock::time_point> marks;

 private:
  std::vector<Run> runs_;
  int first_;
  int last_;
  size_t run_ = 0;
  int waits_ = 0;
};

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct KeyCost {
  double mean = 0;
  double p99 = 0;  // 99th percentile of single keys
  double max = 0;  // slowest single key (includes the machine's other load)
  std::vector<double> keys;
};

struct Engine {
  std::string path;
  int32_t size;

  // One viewing; returns its start time followed by the waits noted.
  std::vector<Clock::time_point> view(uint16_t marked_page, std::vector<BenchTerminal::Run> runs,
                                      int first, int last) const {
    BenchTerminal terminal(std::move(runs), first, last);
    zelmor::Console console(terminal);
    zelmor::LibraryReader library(path, kImageSize);
    library.read_or_end_run();
    zelmor::ContainerTextSource source(library, 1);
    std::vector<uint8_t> buffer(zelmor::kBlockSize);
    const auto start = Clock::now();
    const int16_t dos_error =
        zelmor::display_file(bench::big_text_view(console, source, buffer, size, marked_page))
            .dos_error;
    if (dos_error != 0) std::fprintf(stderr, "viewer: DOS error %d\n", dos_error);
    std::vector<Clock::time_point> times{start};
    times.insert(times.end(), terminal.marks.begin(), terminal.marks.end());
    return times;
  }

  // Milliseconds from display_file's call to the first wait for a key.
  double to_first_page(uint16_t marked_page) const {
    const auto t = view(marked_page, {}, 0, 0);
    return ms_between(t.at(0), t.at(1));
  }

  // Time from each of `n` keys, played after `before` others, to the next wait.
  KeyCost per_key(uint16_t marked_page, std::vector<BenchTerminal::Run> runs, int before,
                  int n) const {
    const auto t = view(marked_page, std::move(runs), before, before + n);
    KeyCost cost;
    for (int i = 1; i <= n; ++i) cost.keys.push_back(ms_between(t.at(i), t.at(i + 1)));
    cost.mean = ms_between(t.at(1), t.at(n + 1)) / n;
    return cost;
  }
};

// Median of the means; percentile and slowest over all single keys.
KeyCost repeated(int times, const std::function<KeyCost()>& measure) {
  std::vector<double> means;
  KeyCost all;
  for (int i = 0; i < times; ++i) {
    const KeyCost c = measure();
    means.push_back(c.mean);
    all.keys.insert(all.keys.end(), c.keys.begin(), c.keys.end());
  }
  std::sort(means.begin(), means.end());
  std::sort(all.keys.begin(), all.keys.end());
  all.mean = means[means.size() / 2];
  all.p99 = all.keys[all.keys.size() * 99 / 100];
  all.max = all.keys.back();
  return all;
}

double median_of(int n, const std::function<double()>& measure) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) times.push_back(measure());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs `less` in an 80x25 pseudo-terminal until its prompt shows `marker`;
// the time to that moment in ms, or -1.
double less_until(const std::vector<std::string>& args, const std::string& marker) {
  const bench::Outcome shown =
      bench::run_until_shown(bench::Command(args, ""), marker, "xterm", 25, 80);
  return shown.seconds < 0 ? -1 : shown.seconds * 1000;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The viewer's figures on one text.
struct Figures {
  double open = 0;
  KeyCost down;
  KeyCost near_up;
  KeyCost deep_up;
  int deep_page = 0;
  double silent = 0;
  double marked = 0;     // opened at marked page 2000, to its wait
  double end = 0;        // End on page 1 to the last page waiting
  double end_again = 0;  // End, Home, End: the second End, every start known
};

Figures measure(const Engine& engine, const WrittenText& text) {
  const KeyEvent pgdn = zelmor::keys::extended(zelmor::keys::kPgDn);
  const KeyEvent pgup = zelmor::keys::extended(zelmor::keys::kPgUp);
  Figures f;
  engine.to_first_page(1);  // warms the page cache
  f.open = median_of(21, [&] { return engine.to_first_page(1); });
  f.down = repeated(5, [&] { return engine.per_key(1, {{pgdn, 1000}}, 0, 1000); });
  f.silent = median_of(5, [&] { return engine.to_first_page(5000); }) - f.open;
  f.marked = median_of(21, [&] { return engine.to_first_page(kMarkedPage); });
  const KeyEvent end = zelmor::keys::extended(zelmor::keys::kEnd);
  f.end = median_of(3, [&] {
    const auto t = engine.view(1, {{end, 1}}, 0, 1);
    return ms_between(t.at(1), t.at(2));
  });
  const KeyEvent home = zelmor::keys::extended(zelmor::keys::kHome);
  f.end_again = median_of(3, [&] {
    const auto t = engine.view(1, {{end, 1}, {home, 1}, {end, 1}}, 2, 3);
    return ms_between(t.at(1), t.at(2));
  });
  // PgUp near the start (from page 1000) and deep in the file (about 3/4
  // in), a page taken as 22 lines.
  f.near_up = repeated(5, [&] { return engine.per_key(1000, {{pgup, 1000}}, 0, 1000); });
  const int64_t pages = std::max<int64_t>(1, text.lines / 22);
  const int deep_downs = static_cast<int>(std::max<int64_t>(0, pages * 3 / 4 - 32767));
  f.deep_page = 32767 + deep_downs;
  f.deep_up = repeated(3, [&] {
    return engine.per_key(32767, {{pgdn, deep_downs}, {pgup, 1000}}, deep_downs, 1000);
  });
  return f;
}

void print_figures(const char* title, const Figures& f) {
  std::printf("%s\n", title);
  std::printf("%-46s %12s %12s %12s\n", "operation", "mean", "99th pct", "slowest");
  std::printf("%-46s %9.3f ms\n", "open to first page", f.open);
  auto row = [](const std::string& what, const KeyCost& c) {
    std::printf("%-46s %9.3f ms %9.3f ms %9.3f ms\n", what.c_str(), c.mean, c.p99, c.max);
  };
  row("PgDn, each (1000 from page 1)", f.down);
  row("PgUp, each (1000 from page 1000, ~1 MB in)", f.near_up);
  row("PgUp, each (1000 from page " + std::to_string(f.deep_page) + ")", f.deep_up);
  std::printf("%-46s %9.3f ms\n", "silent run to marked page 5000", f.silent);
  std::printf("%-46s %9.3f ms\n", "opened at marked page 2000", f.marked);
  std::printf("%-46s %9.3f ms\n", "End from page 1 to the last page", f.end);
  std::printf("%-46s %9.3f ms\n", "End again, after End and Home", f.end_again);
}

// The less anchor on one text: open to the first page, and open and go to
// the end (with -n, and plain, which counts lines as it goes), and open at
// the line that begins page 2000; median of three, as the first start also
// loads less from disk.
struct LessAnchor {
  double open;
  double end;
  double end_plain;
  double marked;  // opened at the line that begins page 2000
};
LessAnchor less_anchor(const std::string& text) {
  const std::vector<std::string> less = {"less", "-n", "-Ps?eLESS-END:LESS-TOP."};
  const double open = median_of(3, [&] {
    std::vector<std::string> args = less;
    args.push_back(text);
    return less_until(args, "LESS-TOP");
  });
  const double end = median_of(3, [&] {
    std::vector<std::string> args = less;
    args.insert(args.end(), {"+G", text});
    return less_until(args, "LESS-END");
  });
  const double end_plain = median_of(3, [&] {
    return less_until({"less", "-Ps?eLESS-END:LESS-TOP.", "+G", text}, "LESS-END");
  });
  const double marked = median_of(3, [&] {
    return less_until({"less", "-PsLESS-AT.", "+" + std::to_string(kMarkedLine) + "g", text},
                      "LESS-AT");
  });
  return {open, end, end_plain, marked};
}

// One viewing of one text (see the file's comment); 2 on a wrong argument.
int view_once(int argc, char** argv) {
  const std::string_view what = argc > 2 ? argv[2] : "";
  const std::string_view kind_name = argc > 3 ? argv[3] : "";
  const int64_t megabytes = argc > 4 ? std::atoll(argv[4]) : 20;
  const TextKind kind = kind_name == "utf8"     ? TextKind::kUtf8
                        : kind_name == "latin1" ? TextKind::kLatin1
                        : kind_name == "rows63" ? TextKind::kRows63
                                                : TextKind::kCp437;
  if ((what != "end" && what != "page2000") ||
      (kind_name != "cp437" && kind_name != "utf8" && kind_name != "latin1" &&
       kind_name != "rows63") ||
      (what == "page2000" && kind == TextKind::kLatin1) || megabytes <= 0) {
    std::fprintf(stderr,
                 "usage: bench_viewer --once end|page2000 cp437|utf8|latin1|rows63 [megabytes]\n"
                 "(Latin-1 is reached by a key, so only End is timed in it)\n");
    return 2;
  }
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelmor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string container = (dir / "LIB.EXE").string();
  const WrittenText written =
      write_container(container, (dir / "big.txt").string(), megabytes << 20, kind);
  const Engine engine{container, static_cast<int32_t>(written.bytes)};
  double ms = 0;
  if (what == "end") {
    std::vector<BenchTerminal::Run> runs;
    if (kind == TextKind::kLatin1) runs.push_back({zelmor::keys::extended(zelmor::keys::kF3), 1});
    runs.push_back({zelmor::keys::extended(zelmor::keys::kEnd), 1});
    const int before_end = static_cast<int>(runs.size()) - 1;
    const auto t = engine.view(1, runs, before_end, before_end + 1);
    ms = ms_between(t.at(1), t.at(2));
  } else {
    ms = engine.to_first_page(kMarkedPage);
  }
  std::printf("%s on the %.*s text of %lld bytes: %.3f ms\n",
              what == "end" ? "End from page 1" : "opened at marked page 2000",
              static_cast<int>(kind_name.size()), kind_name.data(),
              static_cast<long long>(written.bytes), ms);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--once") return view_once(argc, argv);
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelmor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cp437_container = (dir / "LIB.EXE").string();
  const std::string cp437_text = (dir / "big.txt").string();
  const std::string utf8_container = (dir / "LIBU.EXE").string();
  const std::string utf8_text = (dir / "big-utf8.txt").string();
  const WrittenText cp437_written =
      write_container(cp437_container, cp437_text, megabytes << 20, TextKind::kCp437);
  const WrittenText utf8_written =
      write_container(utf8_container, utf8_text, megabytes << 20, TextKind::kUtf8);
  const int64_t cp437_bytes = cp437_written.bytes;
  const int64_t utf8_bytes = utf8_written.bytes;
  const long rss_before = peak_rss_kb();

  const Figures cp437 =
      measure(Engine{cp437_container, static_cast<int32_t>(cp437_bytes)}, cp437_written);
  const Figures utf8 =
      measure(Engine{utf8_container, static_cast<int32_t>(utf8_bytes)}, utf8_written);
  const long rss_engine = peak_rss_kb();
  const LessAnchor less = less_anchor(cp437_text);
  const LessAnchor less_utf8 = less_anchor(utf8_text);

  std::printf("Viewer engine on a %lld MB stored file, headless console\n",
              static_cast<long long>(megabytes));
  print_figures(("code page 437 text (" + std::to_string(cp437_bytes) + " bytes)").c_str(), cp437);
  print_figures(("UTF-8 text (" + std::to_string(utf8_bytes) + " bytes)").c_str(), utf8);
  std::printf("UTF-8 / code page 437, mean per key (goal: at most 1.2)\n");
  std::printf("%-46s %9.2f\n", "PgDn", utf8.down.mean / cp437.down.mean);
  std::printf("%-46s %9.2f\n", "PgUp near the start", utf8.near_up.mean / cp437.near_up.mean);
  std::printf("%-46s %9.2f\n", "PgUp deep in the file", utf8.deep_up.mean / cp437.deep_up.mean);
  std::printf("%-46s %9.2f\n", "silent run to page 5000", utf8.silent / cp437.silent);
  std::printf("%-46s %9.2f\n", "opened at marked page 2000", utf8.marked / cp437.marked);
  std::printf("%-46s %9.2f\n", "End from page 1", utf8.end / cp437.end);
  std::printf("%-46s %9.3f ms\n", "anchor: less -n, open to first page", less.open);
  std::printf("%-46s %9.3f ms\n", "anchor: less -n +G, open and go to the end", less.end);
  std::printf("%-46s %9.3f ms\n", "anchor: less +G (plain), open, go to the end", less.end_plain);
  std::printf("%-46s %9.3f ms\n", "anchor: less +43979g, open at page 2000's line", less.marked);
  std::printf("%-46s %9.3f ms\n", "anchor: less -n, UTF-8 text, open", less_utf8.open);
  std::printf("%-46s %9.3f ms\n", "anchor: less -n +G, UTF-8 text, to the end", less_utf8.end);
  std::printf("%-46s %9.3f ms\n", "anchor: less +G (plain), UTF-8 text, to the end",
              less_utf8.end_plain);
  std::printf("%-46s %9.2f\n", "End from page 1 / less +G (plain)", cp437.end / less.end_plain);
  std::printf("%-46s %9.2f\n", "marked page 2000 / less +43979g", cp437.marked / less.marked);
  std::printf("peak RSS: %ld KB before viewing (files written), %ld KB after all viewings\n",
              rss_before, rss_engine);
  std::filesystem::remove_all(dir);
  return 0;
}

// Search through a 200 MB stored text beside `grep -c` on the same text
// (goal: at most 3x). Two figures of ours: the search engine alone (a
// pattern found nowhere, so every block is read and scanned through the
// container's own handle), and the reader's `/` search that finds nothing
// (Enter to "not found", the reader waiting again), once on a code page 437
// text and once on a UTF-8 text with accented letters, whose pattern holds
// one. Anchors: `grep -c PATTERN text` and `grep -ci PATTERN text` in the
// caller's locale, each the median of five runs after one to warm the page
// cache; the text is a plain file with the stored bytes.
//
//   bench_search [megabytes]   (default 200)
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
#include <vector>

#include "big_text_view.h"
#include "platform/console/backend_headless.h"
#include "platform/console/keys.h"
#include "store/record.h"
#include "text/block_loader.h"
#include "text/container_text_source.h"
#include "text/text_search.h"
#include "viewer/display_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelmor::keys::KeyEvent;

constexpr size_t kImageSize = 4096;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double median_of(int n, const std::function<double()>& measure) {
  measure();  // warms the page cache
  std::vector<double> times;
  for (int i = 0; i < n; ++i) times.push_back(measure());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Lines of 0..79 random small letters with CR LF; in UTF-8 about one letter
// in eight is é, ü or ř. The container and the plain text get the same bytes.
int64_t write_texts(const std::string& container, const std::string& text_path, int64_t bytes,
                    bool utf8) {
  std::ofstream out(container, std::ios::binary | std::ios::trunc);
  std::ofstream text(text_path, std::ios::binary | std::ios::trunc);
  out.write(std::string(kImageSize, '\x90').data(), kImageSize);
  zelmor::file_record_type record = zelmor::blank_record();
  record[1].name.assign("BIG.TXT     ");
  record[1].size = static_cast<int32_t>(bytes);
  record[1].offset = static_cast<int32_t>(bytes);
  const zelmor::RecordBytes encoded = zelmor::encode_record(record);
  out.write(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  static constexpr const char* kAccented[] = {"\xC3\xA9", "\xC3\xBC", "\xC5\x99"};
  uint32_t state = 2024;
  std::string chunk;
  int64_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      state = state * 1664525u + 1013904223u;
      const size_t length = (state >> 8) % 80;
      for (size_t i = 0; i < length; ++i) {
        const uint32_t pick = (state >> (i % 24)) % 26;
        const uint32_t other = (state >> ((i + 5) % 24)) % 24;
        if (utf8 && other < 3) {
          chunk += kAccented[other];
        } else {
          chunk += static_cast<char>('a' + pick);
        }
      }
      chunk += "\r\n";
    }
    const auto n = static_cast<std::streamsize>(std::min<int64_t>(bytes - written, chunk.size()));
    out.write(chunk.data(), n);
    text.write(chunk.data(), n);
    written += n;
  }
  return written;
}

struct Stored {
  std::string container;
  int32_t size;
  int64_t container_size() const {
    return static_cast<int64_t>(kImageSize + zelmor::kRecordSize) + size;
  }
};

// The engine: find_next over the whole text; -1 if it found something.
double engine_ms(const Stored& stored, const std::string& typed, zelmor::TextEncoding encoding) {
  zelmor::LibraryReader library(stored.container, kImageSize);
  library.read_or_end_run();
  zelmor::ContainerTextSource source(library, 1);
  std::vector<uint8_t> buffer(zelmor::kBlockSize);
  zelmor::BlockLoader blocks(source, buffer, stored.size);
  const auto start = Clock::now();
  int16_t error = blocks.open();
  const zelmor::SearchPattern pattern(typed, encoding);
  const auto hit = zelmor::find_next(blocks, pattern, 0, error);
  const double ms = ms_between(start, Clock::now());
  blocks.close();
  if (error != 0) std::fprintf(stderr, "search: DOS error %d\n", error);
  return hit ? -1 : ms;
}

// A terminal that shows nothing, plays its keys and notes when each wait
// for a key began.
class BenchTerminal : public zelmor::Terminal {
 public:
  explicit BenchTerminal(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
  int video_mode() const override { return 3; }
  void present(const zelmor::ScreenType&, const zelmor::CursorState&) override {}
  bool key_waiting() override { return false; }
  KeyEvent wait_key() override {
    waits.push_back(Clock::now());
    return next_ < keys_.size() ? keys_[next_++] : zelmor::keys::kEscape;
  }
  std::vector<Clock::time_point> waits;

 private:
  std::vector<KeyEvent> keys_;
  size_t next_ = 0;
};

// One viewing playing `keys`; the time from the last key to the wait after it.
double reader_ms(const Stored& stored, std::vector<KeyEvent> keys) {
  const size_t last = keys.size();
  BenchTerminal terminal(std::move(keys));
  zelmor::Console console(terminal);
  zelmor::LibraryReader library(stored.container, kImageSize);
  library.read_or_end_run();
  zelmor::ContainerTextSource source(library, 1);
  std::vector<uint8_t> buffer(zelmor::kBlockSize);
  const int16_t error =
      zelmor::display_file(bench::big_text_view(console, source, buffer, stored.size, 1)).dos_error;
  if (error != 0) std::fprintf(stderr, "viewer: DOS error %d\n", error);
  return ms_between(terminal.waits.at(last - 1), terminal.waits.at(last));
}

std::vector<KeyEvent> search_keys(const std::string& typed) {
  std::vector<KeyEvent> keys{'/'};
  for (const char c : typed) keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(zelmor::keys::kEnter);
  return keys;
}

// A command's wall time in ms, its output thrown away.
double command_ms(const std::vector<std::string>& args) {
  std::fflush(stdout);  // or the child would print what is buffered again
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return ms_between(start, Clock::now());
}

void compare(const char* title, const Stored& stored, const std::string& text_path,
             const std::string& typed, const std::string& grep_pattern,
             zelmor::TextEncoding encoding) {
  const double engine = median_of(5, [&] { return engine_ms(stored, typed, encoding); });
  const double reader = median_of(3, [&] { return reader_ms(stored, search_keys(typed)); });
  const double grep = median_of(5, [&] {
    return command_ms({"grep", "-c", grep_pattern, text_path});
  });
  const double grep_i = median_of(5, [&] {
    return command_ms({"grep", "-ci", grep_pattern, text_path});
  });
  std::printf("%s\n", title);
  std::printf("  %-52s %9.1f ms   %5.2f x grep -c\n", "search engine, whole text, no match", engine,
              engine / grep);
  std::printf("  %-52s %9.1f ms   %5.2f x grep -c\n", "reader: '/' text Enter -> \"not found\"",
              reader, reader / grep);
  std::printf("  %-52s %9.1f ms\n", ("anchor: grep -c " + grep_pattern).c_str(), grep);
  std::printf("  %-52s %9.1f ms\n", ("anchor: grep -ci " + grep_pattern).c_str(), grep_i);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelmor-bench-search-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string lib = (dir / "LIB.EXE").string();
  const std::string text = (dir / "big.txt").string();
  const std::string lib_utf8 = (dir / "LIBU.EXE").string();
  const std::string text_utf8 = (dir / "big-utf8.txt").string();
  const Stored cp437{lib, static_cast<int32_t>(write_texts(lib, text, megabytes << 20, false))};
  const Stored utf8{lib_utf8,
                    static_cast<int32_t>(write_texts(lib_utf8, text_utf8, megabytes << 20, true))};
  const char* locale = std::getenv("LC_ALL");
  if (locale == nullptr || *locale == 0) locale = std::getenv("LANG");
  std::printf("Search through a %lld MB stored text (goal: at most 3 x grep -c); grep locale %s\n",
              static_cast<long long>(megabytes), locale ? locale : "(none)");
  compare("code page 437 text, pattern \"Zelmorfind\"", cp437, text, "Zelmorfind", "Zelmorfind",
          zelmor::TextEncoding::kCp437);
  // Typed as code page 437 "caf" + 0x90 (É); the text holds é, so the
  // folding is at work in every candidate.
  compare("UTF-8 text, pattern \"cafÉzq\"", utf8, text_utf8, "caf\x90zq", "caf\xC3\x89zq",
          zelmor::TextEncoding::kUtf8);
  std::filesystem::remove_all(dir);
  return 0;
}

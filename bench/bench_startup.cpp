// Whole-process start-up, side by side with its anchors, the rows run in
// turn within every round so that a busy moment of the machine falls on all
// of them alike. Medians in ms.
//
// Start-up rows, each with standard input, output and error on /dev/null:
//   /bin/true                 the anchor
//   reexec_floor --exit       a tiny static program that exits at once
//   reexec_floor              the same program, which only re-executes
//                             itself from a memfd, as the container does: the
//                             floor of any re-executing start on this machine
//   reexec_floor --image lib  the same re-execution of the container's own
//                             image, which then answers --version: this
//                             image's bare re-execution, the start-up's floor
//   zelmor --version          no re-execution, no container access
//   zelmor                    empty library, standard input at its end: the
//                             re-execution, the record under its lock, the
//                             teletype and the exit report
//   zelmor nomatch*.none      the same with an import request matching nothing
//
// The catalogue row: a library of five texts started in an 80x25
// pseudo-terminal (TERM=xterm-256color), timed until the catalogue's last
// row has been written, beside `less` on one of those texts until its prompt.
//
// Usage: bench_startup [CONTAINER] [ROUNDS]   (default: the build's, 200)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "process_runner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<char*> argv_of(const std::vector<std::string>& strings) {
  std::vector<char*> argv;
  for (const auto& s : strings) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  return argv;
}

double run_once(const std::vector<std::string>& args) {
  std::vector<char*> argv = argv_of(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = ms_since(start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

// Runs args in an 80x25 pseudo-terminal until `marker` has been written;
// the time to the marker in ms, or -1.
double pty_until(const std::vector<std::string>& args, const std::string& marker) {
  const bench::Outcome shown =
      bench::run_until_shown(bench::Command(args, ""), marker, "xterm-256color", 25, 80);
  return shown.seconds < 0 ? -1 : shown.seconds * 1000;
}

struct Row {
  std::string title;
  std::vector<std::string> args;
  std::vector<double> times;
};

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Every round runs each row once, starting at a different row each time.
void measure_interleaved(std::vector<Row>& rows, int rounds, double (*run)(const Row&)) {
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < rows.size(); ++i) {
      Row& row = rows[(i + static_cast<size_t>(round)) % rows.size()];
      row.times.push_back(run(row));
    }
  }
}

// A program built beside this one.
std::string sibling(const std::string& name) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return name;
  const std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + name;
}

bool make_library_of_texts(const std::string& dir, const std::string& container) {
  for (int i = 1; i <= 5; ++i) {
    std::ofstream text(dir + "/text" + std::to_string(i) + ".txt");
    for (int line = 1; line <= 2000; ++line) text << "line " << line << " of text " << i << "\n";
  }
  const std::string cmd =
      "cd '" + dir + "' && '" + container + "' 'text*.txt' </dev/null >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string built = argc > 1 ? argv[1] : ZELMOR_CONTAINER;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
  char dir_template[] = "/tmp/zelmor-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string empty = dir + "/empty/zelmor";
  const std::string library = dir + "/library/zelmor";
  const std::string setup = "mkdir '" + dir + "/empty' '" + dir + "/library' && cp '" + built +
                            "' '" + empty + "' && cp '" + built + "' '" + library + "'";
  if (std::system(setup.c_str()) != 0 || chdir((dir + "/empty").c_str()) != 0) return 1;
  if (!make_library_of_texts(dir + "/library", library)) return 1;

  std::vector<Row> rows = {
      {"/bin/true (anchor)", {"/bin/true"}, {}},
      {"tiny static program (reexec_floor --exit)", {sibling("reexec_floor"), "--exit"}, {}},
      {"bare re-execution (reexec_floor)", {sibling("reexec_floor")}, {}},
      {"this image's bare re-execution", {sibling("reexec_floor"), "--image", empty}, {}},
      {"zelmor --version", {empty, "--version"}, {}},
      {"zelmor, empty library, stdin at end", {empty}, {}},
      {"zelmor nomatch*.none, empty library", {empty, "nomatch*.none"}, {}},
  };
  measure_interleaved(rows, rounds, [](const Row& row) { return run_once(row.args); });
  std::printf("start-up, whole process, %d rounds         median ms   vs /bin/true\n", rounds);
  const double anchor = median(rows.front().times);
  for (const Row& row : rows) {
    const double m = median(row.times);
    std::printf("%-41s %9.3f   %+8.3f ms\n", row.title.c_str(), m, m - anchor);
  }
  const double floor = median(rows[3].times);
  const double start = median(rows[5].times);
  std::printf("%-41s %9.3f   %+8.3f ms   (goal: at most +0.5 ms)\n",
              "empty library beside this image's floor", start, start - floor);

  if (chdir((dir + "/library").c_str()) != 0) return 1;
  std::vector<Row> screens = {
      {"zelmor catalogue, 5 texts", {library}, {}},
      {"less, first screen (anchor)", {"less", "-Ps LESS-TOP", "text1.txt"}, {}},
  };
  measure_interleaved(screens, std::max(5, rounds / 10), [](const Row& row) {
    return row.args.size() == 1 ? pty_until(row.args, "all keys") : pty_until(row.args, "LESS-TOP");
  });
  const double catalogue = median(screens[0].times);
  const double less = median(screens[1].times);
  std::printf("first screen in an 80x25 pty               median ms\n");
  std::printf("%-41s %9.3f\n", screens[0].title.c_str(), catalogue);
  std::printf("%-41s %9.3f\n", screens[1].title.c_str(), less);
  std::printf("%-41s %9.3f   (goal: at most 1.0)\n", "ratio catalogue / less", catalogue / less);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}

// Whole-process start-up of an empty container, side by side with /bin/true.
// Rows: /bin/true (the anchor); zelmor --version (no re-execution, no
// container access); zelmor with a request that matches nothing (re-execution
// from the in-memory image, record read under its lock, exit report).
// Usage: bench_startup [CONTAINER] [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double run_once(const std::vector<std::string>& argv_strings) {
  std::vector<char*> argv;
  for (const auto& s : argv_strings) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Figures {
  double median, mean;
};

Figures measure(const std::vector<std::string>& argv, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(run_once(argv));
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  return {times[times.size() / 2], sum / static_cast<double>(times.size())};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string container = argc > 1 ? argv[1] : ZELMOR_CONTAINER;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
  char dir_template[] = "/tmp/zelmor-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string copy = dir + "/zelmor";
  if (std::system(("cp '" + container + "' '" + copy + "'").c_str()) != 0) return 1;
  if (chdir(dir.c_str()) != 0) return 1;

  const Figures anchor = measure({"/bin/true"}, runs);
  const Figures version = measure({copy, "--version"}, runs);
  const Figures full = measure({copy, "nomatch*.none"}, runs);

  std::printf(
      "start-up, whole process, %d runs each     median ms   mean ms   overhead vs /bin/true\n",
      runs);
  std::printf("/bin/true (anchor)                        %9.3f %9.3f\n", anchor.median,
              anchor.mean);
  std::printf("zelmor --version                          %9.3f %9.3f   %+.3f ms\n", version.median,
              version.mean, version.median - anchor.median);
  std::printf(
      "zelmor, empty container, re-executed      %9.3f %9.3f   %+.3f ms  (goal: under 3 ms)\n",
      full.median, full.mean, full.median - anchor.median);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}

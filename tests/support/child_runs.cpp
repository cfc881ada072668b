// See child_runs.h.
#include "support/child_runs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zelmor::test {
namespace {

// A file that can't be opened gives an empty string, so a report can still be put together when
// some of its sources are unreadable.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Reads the process's state from /proc, so it has to be called while the run still exists, before
// it is killed and waited for.
std::string stuck_run_report(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string command = file_text(proc + "/cmdline");
  // The kernel separates the arguments in cmdline with null bytes; spaces make them one readable
  // line.
  for (char& c : command) c = c == '\0' ? ' ' : c;
  std::string report = "command: " + command + "\nwaits in: " + file_text(proc + "/wchan") +
                       "\nstack:\n" + file_text(proc + "/stack") + "open files:\n";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", ec)) {
    report += "  " + fd.path().filename().string() + " -> " +
              std::filesystem::read_symlink(fd.path(), ec).string() + "\n";
  }
  return report + "locks:\n" + file_text("/proc/locks");
}

// Polled every millisecond: callers time runs by this wait, so it must not
// add more than that to any run.
pid_t start_run(const std::string& lib, const std::vector<std::string>& args,
                const std::string& directory, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    // Output and errors share one open file and so one write position; opened separately, each
    // would overwrite the other's text.
    dup2(to, 1);
    dup2(to, 2);
    // The output file is already open, so a relative out counts from the caller's directory, while
    // a relative lib is looked up from the new one. The child leaves by _exit, which skips the
    // exit handlers and buffered output it inherited from the test.
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("ZELMOR_SYNC", "0", 1);  // what these runs race over is not the disk
    std::vector<char*> argv{const_cast<char*>(lib.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(lib.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int exit_status_of_run(pid_t pid) {
  const int status = wait_for_run(pid);
  // A run ended by a signal has no exit status and gives -1, which no real status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int wait_for_run(pid_t pid, int bound_seconds) {
  int status = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(bound_seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= give_up) {
      // The report comes before the kill, because the process's /proc entries vanish with it.
      ADD_FAILURE() << "a run did not end within " << bound_seconds << " s\n"
                    << stuck_run_report(pid);
      kill(pid, SIGKILL);
      // This wait blocks until the killed run is collected, so no zombie stays behind and status
      // shows the signal.
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  return status;
}

std::uniform_int_distribution<long long> kill_delays(long long startup, long long run) {
  // Delays reach from half the startup time to 1.3 times the run: startup 40 and run 100 give 20
  // to 130. With startup 400 the lower end, 200, is cut to 130, since the distribution needs low
  // <= high; a run of 0 still gets an upper end of 1.
  const long long high = std::max(run * 13 / 10, 1LL);
  const long long low = std::min(std::max(startup / 2, 0LL), high);
  return std::uniform_int_distribution<long long>(low, high);
}

}  // namespace zelmor::test

// Child processes for the benchmarks: fork, redirections opened in the
// child, exec, wait4. See process_runner.h for what the figures mean.
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs only in a forked child. It leaves through _exit, so the parent's exit handlers and copied
// stdio buffers are not run or flushed a second time.
[[noreturn]] void exec_in_child(const Command& command) {
  if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  for (const auto& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());  // a name without a slash is looked up in PATH
  _exit(127);
}

// Opens `path` onto descriptor `target` in the child; false on failure.
bool redirect(const char* path, int flags, int target) {
  const int fd = open(path, flags, 0644);
  // When `target` was closed beforehand, open may return that very number; closing it then would
  // undo the redirection.
  return fd >= 0 && dup2(fd, target) == target && (fd == target || close(fd) == 0);
}

// Reaps the child and takes its figures from that same wait4. If the wait fails, the Outcome keeps
// its defaults, status -1 included. With `time_to_end` false, seconds stays 0 for the caller to
// fill in.
Outcome finish(pid_t pid, Clock::time_point start, bool time_to_end) {
  Outcome outcome;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return outcome;
  if (time_to_end) outcome.seconds = seconds_since(start);
  outcome.peak_kb = usage.ru_maxrss;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Reads the terminal's output until `marker` appears; the time it took, or -1.
double wait_for_marker(int master, const std::string& marker, Clock::time_point start) {
  std::string tail;  // the end of the output, long enough to hold a marker split across reads
  char chunk[65536];
  while (seconds_since(start) < 10) {
    // Waiting in slices of 100 ms lets the loop check its ten-second limit even when the program
    // prints nothing.
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) return -1;
    tail.append(chunk, static_cast<size_t>(n));
    if (tail.find(marker) != std::string::npos) return seconds_since(start);
    // With the marker "END", the last 3 bytes are kept, so an "E" ending one read still joins an
    // "ND" starting the next.
    if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
  }
  return -1;
}

}  // namespace

Outcome run(const Command& command) {
  int feed[2] = {-1, -1};
  if (!command.feed.empty()) {
    // The bytes wait in the pipe before the child starts; then end of input.
    if (pipe2(feed, O_CLOEXEC) != 0) return {};
    // Nothing reads the pipe yet, so the feed must fit in the pipe's buffer; a larger one would
    // block here.
    const bool written = write(feed[1], command.feed.data(), command.feed.size()) ==
                         static_cast<ssize_t>(command.feed.size());
    // Closed before the fork, so no write end is left open and the child meets end of input after
    // the last byte.
    close(feed[1]);
    if (!written) {
      close(feed[0]);
      return {};
    }
  }
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The dup2 copy on descriptor 0 does not inherit O_CLOEXEC, so it survives exec while the
    // original read end closes.
    const bool input_ok =
        feed[0] >= 0 ? dup2(feed[0], 0) == 0 : redirect(command.input.c_str(), O_RDONLY, 0);
    if (!input_ok || !redirect(command.output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 1) ||
        !redirect("/dev/null", O_WRONLY, 2)) {
      _exit(127);
    }
    exec_in_child(command);
  }
  if (feed[0] >= 0) close(feed[0]);
  if (pid < 0) return {};
  return finish(pid, start, true);
}

namespace {

[[noreturn]] void exec_on_terminal(const Command& command, const std::string& term) {
  // Set after the fork, so this process's own environment stays unchanged.
  setenv("TERM", term.c_str(), 1);
  unsetenv("LESS");
  unsetenv("LESSOPEN");
  unsetenv("LESSCLOSE");
  exec_in_child(command);
}

}  // namespace

PtySession::PtySession(const Command& command, const std::string& term, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid == 0) exec_on_terminal(command, term);
  pid_ = pid;
}

PtySession::~PtySession() {
  // The guard matters: kill with a pid of -1 would signal every process this one may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

long PtySession::read_some(int timeout_ms, std::string* into) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return 0;
  char chunk[65536];
  const ssize_t n = read(master_, chunk, sizeof chunk);
  // On Linux, reading the master fails with EIO once the program's side is closed, so an error and
  // an end of file both count as the end of output.
  if (n <= 0) return -1;
  if (into != nullptr) into->append(chunk, static_cast<size_t>(n));
  return n;
}

bool PtySession::wait_for(const std::string& marker) {
  const auto start = Clock::now();
  std::string seen;
  while (seconds_since(start) < 10) {
    if (read_some(100, &seen) < 0) return false;
    // Output read along with the marker is consumed too; a later call starts with an empty `seen`.
    if (seen.find(marker) != std::string::npos) return true;
  }
  return false;
}

size_t PtySession::drain(int quiet_ms) {
  size_t total = 0;
  for (long n; (n = read_some(quiet_ms, nullptr)) > 0;) total += static_cast<size_t>(n);
  return total;
}

double PtySession::type_and_wait(const std::string& keys, size_t bytes) {
  const auto start = Clock::now();
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
  size_t got = 0;
  // Output left over from earlier keys would be counted too, so drain first. For 100 bytes, reads
  // of 60 and 40 succeed; 60 and 50 make 110 and give -1.
  while (got < bytes && seconds_since(start) < 10) {
    const long n = read_some(100, nullptr);
    if (n < 0) return -1;
    got += static_cast<size_t>(n);
  }
  return got == bytes ? seconds_since(start) : -1;
}

double PtySession::type_and_time_to_quiet(const std::string& keys, int quiet_ms) {
  const auto start = Clock::now();
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
  double last = -1;
  while (seconds_since(start) < 10) {
    // Until the first byte, silence only repeats the wait; after it, `quiet_ms` of silence ends
    // the timing. Bytes at 0.020 s and 0.035 s give 0.035.
    const long n = read_some(last < 0 ? 100 : quiet_ms, nullptr);
    if (n < 0) return -1;
    if (n == 0 && last >= 0) return last;
    if (n > 0) last = seconds_since(start);
  }
  return -1;
}

size_t PtySession::type_and_drain(const std::string& keys, int quiet_ms) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return 0;
  return drain(quiet_ms);
}

Outcome run_until_shown(const Command& command, const std::string& marker, const std::string& term,
                        int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) exec_on_terminal(command, term);
  if (pid < 0) return {};
  const double seconds = wait_for_marker(master, marker, start);
  // The kill must precede finish, whose wait4 would otherwise block until the program ended by
  // itself.
  kill(pid, SIGKILL);
  Outcome outcome = finish(pid, start, false);
  close(master);
  outcome.seconds = seconds;
  return outcome;
}

}  // namespace bench

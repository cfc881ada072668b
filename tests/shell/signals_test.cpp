// A run waiting for a key ends through the exit procedure when it is told to
// stop: the report is printed as for any end, and the status is 128 + the
// signal's number, as a shell reports a process a signal ended (a stopped
// run never looks like a success, nor like a failure it did not have).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/test_support.h"

namespace zelmor {
namespace {

struct Child {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

Child start(const std::string& program, const std::string& directory,
            const char* argument = nullptr) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

// Reads until `text` has appeared or 20 seconds have passed.
bool read_until(int fd, std::string& seen, const std::string& text) {
  for (int waited = 0; seen.find(text) == std::string::npos && waited < 200; ++waited) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[512];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    seen.append(chunk, static_cast<size_t>(n));
  }
  return seen.find(text) != std::string::npos;
}

struct Stopped {
  std::string seen;
  int status = 0;
};

// Starts the library in `dir` (with `argument`), waits for `prompt`, sends
// `sig`, then `after` on its input, and collects everything up to `report`.
Stopped stop_run(const test::TempDir& dir, const char* argument, const std::string& prompt, int sig,
                 const std::string& after, const std::string& report) {
  const std::string lib = dir.file("lib");
  Stopped stopped;
  Child child = start(lib, dir.path(), argument);
  if (child.pid <= 0) return stopped;
  if (read_until(child.from_child, stopped.seen, prompt)) {
    kill(child.pid, sig);
    if (!after.empty()) {
      // The run may be gone before it reads this: a write to its closed
      // input must fail, not end the test process.
      const auto previous = std::signal(SIGPIPE, SIG_IGN);
      [[maybe_unused]] const ssize_t n = write(child.to_child, after.data(), after.size());
      std::signal(SIGPIPE, previous);
    }
    if (!read_until(child.from_child, stopped.seen, report)) {
      kill(child.pid, SIGKILL);  // never leave the suite waiting
    }
  } else {
    kill(child.pid, SIGKILL);
  }
  waitpid(child.pid, &stopped.status, 0);
  close(child.to_child);
  close(child.from_child);
  return stopped;
}

test::Bytes library_in(const test::TempDir& dir) {
  test::Bytes bytes = test::read_bytes(ZELMOR_CONTAINER);
  test::write_bytes(dir.file("lib"), bytes);
  chmod(dir.file("lib").c_str(), 0755);
  return bytes;
}

TEST(Signals, EachStopSignalEndsTheRunThroughTheExitReport) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    library_in(dir);
    const Stopped stopped = stop_run(dir, nullptr, "press any key", sig, "", "no files found\n");
    EXPECT_TRUE(stopped.seen.ends_with("Zelmor\nno files found\n")) << sig << ": " << stopped.seen;
    ASSERT_TRUE(WIFEXITED(stopped.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(stopped.status), 128 + sig) << sig;
  }
}

// The import holds the signal until its record is written (after the key),
// so the texts are kept, and the status still says it was stopped.
TEST(Signals, AnImportToldToStopKeepsItsTextsAndSaysItWasStopped) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    const test::Bytes before = library_in(dir);
    test::write_bytes(dir.file("a.txt"), test::sample_text(3000));
    const Stopped stopped = stop_run(dir, "a.txt", "Press any key", sig, "x", "Zelmor\n");
    EXPECT_TRUE(stopped.seen.ends_with("Zelmor\n")) << sig << ": " << stopped.seen;
    ASSERT_TRUE(WIFEXITED(stopped.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(stopped.status), 128 + sig) << sig;
    EXPECT_EQ(test::read_bytes(dir.file("lib")).size(), before.size() + 3000) << sig;
  }
}

}  // namespace
}  // namespace zelmor

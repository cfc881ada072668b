// A run waiting for a key ends through the exit procedure when it is told to
// stop: the report is printed and the pending code is the status.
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

Child start(const std::string& program, const std::string& directory) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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

TEST(Signals, EachStopSignalEndsTheRunThroughTheExitReport) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    const std::string lib = dir.file("lib");
    test::write_bytes(lib, test::read_bytes(ZELMOR_CONTAINER));
    chmod(lib.c_str(), 0755);

    Child child = start(lib, dir.path());
    ASSERT_GT(child.pid, 0);
    std::string seen;
    ASSERT_TRUE(read_until(child.from_child, seen, "press any key")) << seen;
    kill(child.pid, sig);
    const bool reported = read_until(child.from_child, seen, "no files found\n");
    if (!reported) kill(child.pid, SIGKILL);  // never leave the suite waiting
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.to_child);
    close(child.from_child);

    EXPECT_TRUE(seen.ends_with("Zelmor\nno files found\n")) << sig << ": " << seen;
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 3) << sig;
  }
}

}  // namespace
}  // namespace zelmor

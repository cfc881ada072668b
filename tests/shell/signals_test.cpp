// A run waiting for a key ends through the exit procedure when it is told to
// stop: the report is printed as for any end, and the status is 128 + the
// signal's number, as a shell reports a process a signal ended (a stopped
// run never looks like a success, nor like a failure it did not have). A
// signal that comes while a failure is on its way out (unwinding) is left for
// the exit procedure, which still runs to its end and reports the run as
// stopped, never throwing past the one place that catches the run's end.
#include "platform/process/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/console/backend_headless.h"
#include "platform/files/io_result.h"
#include "platform/process/fault.h"
#include "shell/exit_status.h"
#include "shell/request.h"
#include "shell/run.h"
#include "support/container_builder.h"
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
    EXPECT_EQ(test::read_bytes(dir.file("lib")).size(), before.size() + test::kLibraryFront + 3000)
        << sig;
  }
}

// An export whose copy fails leaves the container open for the exit
// procedure to close; the signal arrives as the failed output is let go,
// after the last look for one inside the run.
TEST(RunEnd, ASignalDuringAFailedEndIsReportedNotThrownPastTheCatch) {
  test::TempDir dir;
  const test::Bytes image = test::fake_image(3000);
  test::write_bytes(dir.file("lib"),
                    test::build_container(image, {test::stored_entry(test::padded_name("A.TXT"),
                                                                     test::text_bytes("a\r\n"))})
                        .bytes);
  const pid_t pid = fork();
  if (pid == 0) {
    signals::install();
    ProgramInputs inputs;
    inputs.request = parse_request({"export", "A.TXT"});
    inputs.exe_path = dir.file("lib");
    inputs.image_size = static_cast<int64_t>(image.size());
    inputs.verify_image = false;
    HeadlessTerminal terminal;
    fault::fail_nth(fault::Op::kWrite, 1, io::kDiskWriteError);
    // Closes: the record's read, then the failed output's.
    fault::call_nth(fault::Op::kClose, 2, [] { std::raise(SIGINT); });
    const RunOutcome outcome = run_program(inputs, terminal);
    const bool reported = outcome.report == "Zelmor\nnot enough disk space. exe may be damaged\n";
    _exit(reported ? outcome.status : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the run did not end through its exit procedure";
  EXPECT_EQ(WEXITSTATUS(status), signal_status(SIGINT));
}

}  // namespace
}  // namespace zelmor

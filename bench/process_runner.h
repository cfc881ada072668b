// Runs one command as a child process and times it, so that a benchmark can
// set the whole program beside plain system commands. Every redirection is
// opened here, between fork and exec, so no shell time is counted on either
// side.
//
// Peak memory is the child's ru_maxrss from wait4: the largest resident size
// of the process, kept by the kernel across exec (so a program that
// re-executes itself is measured over both images) and over every child it
// reaped. A forked child starts out holding copies of this process's
// resident pages, so the caller must stay small while it runs commands;
// vfork or posix_spawn would be worse, carrying this process's whole peak.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Command {
  Command(std::vector<std::string> arguments, std::string working_directory)
      : argv(std::move(arguments)), directory(std::move(working_directory)) {}

  std::vector<std::string> argv;  // argv[0]: the program's path
  std::string directory;          // working directory; empty: this process's
  std::string input = "/dev/null";
  std::string feed;                  // if set, standard input is a pipe holding just these bytes
  std::string output = "/dev/null";  // standard output, appended to; standard error: /dev/null
};

struct Outcome {
  double seconds = 0;  // from just before the fork to the child's end (or its marker)
  long peak_kb = 0;
  int status = -1;  // exit status; 127: no exec; -1: killed, or no fork
};

Outcome run(const Command& command);

// Runs the command on a new pseudo-terminal of rows x columns with TERM set
// to `term` until its output holds `marker`, then kills it; seconds is the
// time to the marker, or -1 if it did not appear within ten seconds. The
// settings of `less` (LESS, LESSOPEN, LESSCLOSE) are removed from its
// environment so that no user option or input filter runs.
Outcome run_until_shown(const Command& command, const std::string& marker, const std::string& term,
                        int rows, int columns);

// A program on a pseudo-terminal of its own, driven key by key: the keys
// are written to the terminal's master side and the program's output read
// back from it. Times run from just before a key is written to the moment
// the output expected after it has arrived.
class PtySession {
 public:
  // Starts the command as run_until_shown does (TERM set, less's settings
  // removed); started() is false when it could not be.
  PtySession(const Command& command, const std::string& term, int rows, int columns);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads until the output since the last call holds `marker`; false after
  // ten seconds without it.
  bool wait_for(const std::string& marker);
  // Reads until nothing more arrives for `quiet_ms`; the bytes read.
  size_t drain(int quiet_ms);
  // Writes `keys`, then reads until `bytes` bytes have arrived; the seconds
  // that took, or -1 after ten seconds (or more bytes than that arriving).
  double type_and_wait(const std::string& keys, size_t bytes);
  // Writes `keys` and returns the bytes that arrive until `quiet_ms` of quiet.
  size_t type_and_drain(const std::string& keys, int quiet_ms);
  // Writes `keys`, reads until `quiet_ms` pass without output, and returns
  // the seconds from the write to the last byte's arrival (the quiet after
  // it not counted); -1 when nothing arrived within ten seconds.
  double type_and_time_to_quiet(const std::string& keys, int quiet_ms);

 private:
  // One read of what is there within `timeout_ms`: bytes read, 0 on a
  // timeout, -1 at the end of the output.
  long read_some(int timeout_ms, std::string* into);

  int master_ = -1;
  int pid_ = -1;
};

}  // namespace bench

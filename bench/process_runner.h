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

}  // namespace bench

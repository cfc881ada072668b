// The handler only notes the signal; the run ends at the next check, from
// ordinary code, so the exit procedure runs with the program in a known
// state. The handler is installed without SA_RESTART so a blocking read
// returns EINTR, and it also writes a byte into a pipe that every key wait
// polls: a signal that lands between a check and the wait still wakes it.
#include "platform/process/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <initializer_list>

#include "platform/process/run_end.h"

namespace zelmor::signals {
namespace {

volatile sig_atomic_t noted = 0;       // the signal's number; 0 when none is pending
volatile sig_atomic_t stop_noted = 0;  // a terminal stop signal not yet acted on
int acted_on = 0;
int holds = 0;
int wake_pipe[2] = {-1, -1};

void wake() {
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
  }
}

void note(int sig) {
  const int saved = errno;
  noted = sig;
  wake();
  errno = saved;
}

void note_stop(int) {
  const int saved = errno;
  stop_noted = 1;
  wake();
  errno = saved;
}

void open_wake_pipe() {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
}

}  // namespace

void install() {
  open_wake_pipe();
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the parent chose to ignore (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
  // A reader that went away (zelmor export | head -1) must not kill the run
  // between an append and its record write; the write fails instead.
  signal(SIGPIPE, SIG_IGN);
}

void request_stop(int signal) {
  note(signal);
}

bool pending() {
  return noted != 0;
}

void check() {
  // While the run is already ending (unwinding), a second end would terminate
  // the process; the exit procedure is on its way anyway.
  if (noted == 0 || holds > 0 || std::uncaught_exceptions() > 0) return;
  acted_on = noted;
  noted = 0;  // acted on once: the exit procedure's own file calls go through
  end_the_run();
}

int stop_signal() {
  return acted_on != 0 ? acted_on : static_cast<int>(noted);
}

int wake_fd() {
  return wake_pipe[0];
}

void drain_wake_fd() {
  char bytes[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void note_terminal_stops() {
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  open_wake_pipe();
  struct sigaction action {};
  action.sa_handler = note_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a stop is acted on at the next wait, not mid-write
  sigaction(SIGTSTP, &action, nullptr);
}

bool take_terminal_stop() {
  if (stop_noted == 0) return false;
  stop_noted = 0;
  return true;
}

void stop_until_continued() {
  raise(SIGSTOP);
}

SignalHold::SignalHold() {
  ++holds;
}

SignalHold::~SignalHold() {
  --holds;
}

}  // namespace zelmor::signals

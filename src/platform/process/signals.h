// SIGINT, SIGTERM and SIGHUP end the run through the exit procedure. They are
// noted by a handler and acted on at the next check (key waits and file
// operations check), or, while a SignalHold is alive, left for its holder to
// act on where it can stop cleanly (an import between blocks: it writes the
// record of what it stored first).
#pragma once

namespace zelmor::signals {

void install();
bool pending();
// Notes `signal` as if it had been delivered: a Ctrl-C read as a key on the
// full screen stops the run as SIGINT does.
void request_stop(int signal);
// The signal that ended the run, or the one still pending when none did; 0
// when no stop signal came. A run it ended exits with 128 + that number.
int stop_signal();
// Ends the run (end_the_run) when a signal is pending, none is held and the
// run is not already ending; the signal counts as acted on, so the exit
// procedure's own file operations go through.
void check();

// A descriptor that becomes readable when a signal has been noted (-1
// before install). Key waits poll it beside their input, then drain it and
// check, so no signal can slip in between a check and a blocking wait.
int wake_fd();
void drain_wake_fd();

// The terminal stop signal (kill -TSTP; the full screen reads its keys raw,
// so the suspend key sends none) for a program on the full screen, which
// gives the terminal back and stops at its next wait for a key, and draws
// itself again once continued. Noted by a handler of its own, installed
// before the terminal library starts: the library then leaves the signal
// to the program, and no longer sets it aside and back around every
// refresh (two system calls a key). Left alone when the signal is ignored.
void note_terminal_stops();
// True once for each stop signal noted since the last call.
bool take_terminal_stop();
// Stops the process until it is continued (SIGCONT).
void stop_until_continued();

class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace zelmor::signals

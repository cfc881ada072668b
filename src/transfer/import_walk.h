// The state one import run shares between its steps.
//
// Invariant: offsets in the container's record always count every byte this
// run has appended to the container, whether or not the file they belong to
// was entered, so whenever the record is written every entry finds its data.
//
// Stopping: the walk holds stop signals from the lock to the record write,
// so no file operation ends the run half-way; it asks stop_asked() between
// files and between blocks of a copy instead. A run told to stop drops the
// file it is copying (its bytes are cut off again), names every file it did
// not store, writes the record of what it stored and then ends with 128 +
// the signal. On the full screen Ctrl-C arrives as a key, so the keyboard is
// polled at the same points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/dos_file.h"
#include "platform/process/signals.h"
#include "store/container.h"
#include "store/exit_code.h"
#include "transfer/import_notices.h"
#include "transfer/import_replace.h"

namespace zelmor {

struct ImportWalk {
  ImportWalk(Console& console_in, Container& container_in, ImportNotices& notices_in)
      : console(console_in), container(container_in), notices(notices_in) {}

  Console& console;
  Container& container;
  ImportNotices& notices;
  // Alive from the lock until the record is written.
  std::optional<signals::SignalHold> hold;
  bool full = false;  // "Files full to 100" was met; the walk is over
  ImportMode mode = ImportMode::kAdd;
  bool replaced_any = false;
  // The files the walk would store, in order, and how many are stored: a
  // run that ends for want of disk room names the rest as left out.
  std::vector<std::string> unstored;
  size_t next_unstored = 0;
  bool stopping = false;   // told to stop: nothing more is stored
  bool key_ahead = false;  // a key other than Ctrl-C was typed during the walk
  bool begun = false;      // the container's change has begun: its journal may stand

  // The record is written when anything changed, and also when a change
  // begun came to nothing (a dropped file): that write commits its journal.
  bool record_owed() const { return begun || container.changed(); }

  void hold_signals() {
    if (!hold) hold.emplace();
  }
  // True once the run has been told to stop (a signal, or Ctrl-C typed on
  // the full screen); from then on it stays true.
  bool stop_asked();
  // Names every file not stored (the one the run fails on, and each after
  // it) with why, writes the record back, then ends the run with `code` and
  // the failure `why` names (copied before the record is written), or the
  // reason `why_line` gives ("PATH: what"). A library in use takes no
  // record write.
  [[noreturn]] void fail_after_record(ExitCode code, const FailureReason& why = {});
  [[noreturn]] void fail_after_record(ExitCode code, const std::string& why_line,
                                      bool library_in_use = false);
};

// A file the search found, and how far a link at its name is trusted.
struct FoundSource {
  std::string found_name;         // the 8.3 name found
  std::string host_name;          // the host's spelling of it
  std::string request_directory;  // the request's directory part, as typed
  LinkTrust trust;                // kAny only for a file the request spelt exactly
};

// One entry the search found: skipped, or appended and entered (its host
// name as the description where the found name lost it), or appended in
// place of the entry it stands for (--replace, --update). The source is
// opened once; its size, its time and the bytes copied all come from that
// one descriptor. A link a pattern found where another user could have put
// it is passed over and named. A file that would need a 101st entry sets
// `full` and is not stored. Ends the run itself on every failure, with the
// record written first.
void import_entry(ImportWalk& walk, const FoundSource& source);

}  // namespace zelmor

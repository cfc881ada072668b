// The state one import run shares between its steps.
//
// Invariant: offsets in the container's record always count every byte this
// run has appended to the container, whether or not the file they belong to
// was entered, so whenever the record is written every entry finds its data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/process/signals.h"
#include "store/container.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"
#include "transfer/import_notices.h"

namespace zelmor {

struct ImportWalk {
  ImportWalk(Console& console_in, Container& container_in, CopyBuffer& buffer_in,
             ImportNotices& notices_in)
      : console(console_in), container(container_in), buffer(buffer_in), notices(notices_in) {}

  Console& console;
  Container& container;
  CopyBuffer& buffer;
  ImportNotices& notices;
  // Alive from the first appended byte until the record is written: a
  // signal in between would leave bytes the record on disk does not count.
  std::optional<signals::SignalHold> hold;
  bool full = false;  // "Files full to 100" was met; the walk is over
  // The files the walk would store, in order, and how many are stored: a
  // run that ends for want of disk room names the rest as left out.
  std::vector<std::string> unstored;
  size_t next_unstored = 0;

  void hold_signals() {
    if (!hold) hold.emplace();
  }
  // Writes the record back, then ends the run with `code` and the failure
  // `why` names (copied before the record is written).
  [[noreturn]] void fail_after_record(ExitCode code, const FailureReason& why = {});
};

// One entry the search found: skipped, or appended and entered (its host
// name as the description where the found name lost it). Ends the run
// itself on every failure, with the record written first.
void import_entry(ImportWalk& walk, const std::string& found_name, const std::string& host_name,
                  const std::string& request_directory);

}  // namespace zelmor

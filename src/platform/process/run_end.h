// Ending the run from any depth: the one exception for it, thrown for a stop
// signal (and its keyboard forms while a wait or an export runs) and for a
// failure the run cannot go on from. It carries the code the run ends with,
// or none when the code already pending stands (a signal); it unwinds to the
// shell, which runs the exit procedure exactly once (the options that run
// without a screen catch it in their own shell step). A failure of a file
// also carries the file and the system's reason ("PATH: reason"), which the
// shell adds on standard error to the report. Leaving a screen (the
// catalogue's Escape) is no such end: it returns.
//
// Who may throw it: every file operation and key wait (signals::check),
// every function whose name ends in _or_end_run, the [[noreturn]] helpers,
// and the modes' entries, whose headers say so (import_files,
// export_entries, show_catalogue, view_entry, the shell's housekeeping and
// dispatch).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zelmor {

struct RunEnded {
  std::optional<int16_t> code;
  std::string reason;  // "PATH: reason" of the failure; empty when none is known
};

[[noreturn]] inline void end_the_run(std::optional<int16_t> code = std::nullopt,
                                     std::string reason = {}) {
  throw RunEnded{code, std::move(reason)};
}

}  // namespace zelmor

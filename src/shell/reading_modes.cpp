// The modes that read the library and print what they find on standard
// output, without a terminal, so their output can be piped and compared
// byte for byte. Failures are named on standard error, one line each, and
// the run goes on with the next entry; output that did not reach standard
// output fails the run (output_check.h).
#include <cstdio>

#include "shell/exit_status.h"
#include "shell/modes.h"
#include "shell/output_check.h"
#include "shell/startup.h"
#include "transfer/entry_match.h"
#include "transfer/library_grep.h"
#include "transfer/library_print.h"

namespace zelmor {
namespace {

bool write_out(std::FILE* out, std::span<const uint8_t> bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

bool write_out(std::FILE* out, const std::string& text) {
  return write_out(out, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void list(RunState& run, ListLayout layout) {
  const LibraryReader& library = *run.container;
  if (library.count() == 0) {
    run.pending = ExitCode::kNoFiles;
    return;
  }
  bool written = true;
  for (int k = 1; written && k <= library.count(); ++k) {
    written = write_out(run.out, list_line(k, library.entry(k), layout));
  }
  // The tab layout stays one line per entry, for scripts.
  if (written && layout == ListLayout::kColumns) {
    written = write_out(run.out, space_line(library.entries(), library.text_area()));
  }
  if (!output_reached(run.out, run.err) || !written) run.failed = true;
}

// "zelmor: " and a line quoting a name on standard error, as shown_text
// shows it, after what standard output already holds.
void say_after_output(RunState& run, const std::string& line) {
  std::fflush(run.out);
  run.err.say_shown(line);
  run.failed = true;
}

}  // namespace

void run_list(RunState& run) {
  list(run, ListLayout::kColumns);
}

void run_list_tsv(RunState& run) {
  list(run, ListLayout::kTabs);
}

void run_cat(RunState& run) {
  const LibraryReader& library = *run.container;
  // Each block goes out in one write: through the stream's buffer a block
  // would go in two, the stream writing whole buffers and keeping the rest.
  std::fflush(run.out);
  std::setvbuf(run.out, nullptr, _IONBF, 0);
  const auto sink = [&run](std::span<const uint8_t> bytes) { return write_out(run.out, bytes); };
  for (const std::string& name : run.request.operands) {
    const EntryMatch match = match_entry(library.entries(), name);
    const int k = match.k();
    if (k == 0) {
      say_after_output(run, unmatched_reason(library.entries(), name, match));
      continue;
    }
    const PrintResult printed = print_entry(library, k, run.buffer, sink);
    if (printed == PrintResult::kWriteFailed) break;  // said below, once
    if (printed == PrintResult::kReadFailed) say_after_output(run, name + ": file read error");
  }
  if (!output_reached(run.out, run.err)) run.failed = true;
}

void run_grep(RunState& run) {
  const LibraryGrep found = grep_library(*run.container, run.request.operands.front(), run.out);
  const bool reached = output_reached(run.out, run.err);
  if (found.dos_error != 0) {
    run.err.say("zelmor: " + found.unreadable + ": read error " + std::to_string(found.dos_error));
    run.status = kStatusGrepUnreadable;
    return;
  }
  // Lines that did not reach the output are no answer: grep's error status.
  if (!reached) {
    run.status = kStatusGrepUnreadable;
    return;
  }
  run.status = found.lines > 0 ? kStatusGrepFound : kStatusGrepNoLine;
}

}  // namespace zelmor

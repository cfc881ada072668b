// Options print straight to standard output: no terminal is set up, so their
// output can be piped and compared byte for byte. Failures are named on
// standard error, one line each, and the run goes on with the next entry.
#include "shell/options.h"

#include <cstdio>

#include "platform/process/self_image.h"
#include "shell/option_stderr.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"
#include "transfer/library_grep.h"

namespace zelmor {
namespace {

bool write_out(std::span<const uint8_t> bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool write_out(const std::string& text) {
  return write_out(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int list(const LibraryReader& library, ListLayout layout, OptionStderr& err) {
  if (library.file_count == 0) {
    err.say("zelmor: no files found");
    return kStatusNoFiles;
  }
  for (int k = 1; k <= library.file_count; ++k) {
    if (!write_out(list_line(k, library.file_record[k], layout))) return kStatusFailed;
  }
  // The tab layout stays one line per entry, for scripts.
  if (layout == ListLayout::kColumns &&
      !write_out(space_line(library.file_record, library.file_count, library.size(),
                            library.image_size()))) {
    return kStatusFailed;
  }
  return kStatusDone;
}

// A line on standard error follows what standard output already holds.
int cat(const LibraryReader& library, const std::vector<std::string>& names, OptionStderr& err) {
  CopyBuffer buffer;
  buffer.allocate();
  int status = kStatusDone;
  for (const std::string& name : names) {
    const int k = find_entry(library.file_record, library.file_count, name);
    if (k == 0) {
      std::fflush(stdout);
      err.say_shown(name + ": no such entry");
      status = kStatusFailed;
      continue;
    }
    const auto sink = [](std::span<const uint8_t> bytes) { return write_out(bytes); };
    const PrintResult printed = print_entry(library, k, buffer, sink);
    if (printed == PrintResult::kWriteFailed) return kStatusFailed;
    if (printed == PrintResult::kReadFailed) {
      std::fflush(stdout);
      err.say_shown(name + ": file read error");
      status = kStatusFailed;
    }
  }
  return status;
}

}  // namespace

int run_library_option(const Request& request, const OptionLibrary& library) {
  OptionStderr err;
  if (library.path.empty() || !holds_program_image(library.path, library.image_size)) {
    const FailureReason why = unreadable_container(library.path);
    if (why.empty()) {
      err.say("zelmor: file read error");
    } else {
      err.say_shown(why.describe());
    }
    return kStatusReadError;
  }
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, err)) return failed;
  // Said first: a listing read through a journal is not the library on disk.
  err.say_notices(reader.notices());
  const int status = request.mode == Mode::kList ? list(reader, request.layout, err)
                                                 : cat(reader, request.entries, err);
  if (std::fflush(stdout) != 0) return kStatusFailed;
  return status;
}

int run_grep_option(const OptionLibrary& library, std::string_view text, std::FILE* out,
                    std::FILE* err_stream) {
  OptionStderr err(err_stream);
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, err)) {
    return failed == kStatusWaitTimedOut ? failed : kStatusGrepUnreadable;
  }
  err.say_notices(reader.notices());
  const LibraryGrep found = grep_library(reader, text, out);
  if (found.dos_error != 0) {
    err.say("zelmor: " + found.unreadable + ": read error " + std::to_string(found.dos_error));
    return kStatusGrepUnreadable;
  }
  return found.lines > 0 ? kStatusGrepFound : kStatusGrepNoLine;
}

}  // namespace zelmor

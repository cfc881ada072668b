// Options print straight to standard output: no terminal is set up, so their
// output can be piped and compared byte for byte. Failures are named on
// standard error, one line each, and the run goes on with the next entry.
#include "shell/options.h"

#include <cstdio>

#include "platform/console/shown_text.h"
#include "platform/process/self_image.h"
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

int list(const LibraryReader& library, ListLayout layout) {
  if (library.file_count == 0) {
    std::fputs("zelmor: no files found\n", stderr);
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
  return kStatusListed;
}

int cat(const LibraryReader& library, const std::vector<std::string>& names) {
  CopyBuffer buffer;
  buffer.allocate();
  int status = kStatusListed;
  for (const std::string& name : names) {
    const int k = find_entry(library.file_record, library.file_count, name);
    if (k == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "zelmor: %s: no such entry\n", name.c_str());
      status = kStatusFailed;
      continue;
    }
    const auto sink = [](std::span<const uint8_t> bytes) { return write_out(bytes); };
    const PrintResult printed = print_entry(library, k, buffer, sink);
    if (printed == PrintResult::kWriteFailed) return kStatusFailed;
    if (printed == PrintResult::kReadFailed) {
      std::fflush(stdout);
      std::fprintf(stderr, "zelmor: %s: file read error\n", name.c_str());
      status = kStatusFailed;
    }
  }
  return status;
}

}  // namespace

int run_library_option(const Request& request, const OptionLibrary& library) {
  if (library.path.empty() || !holds_program_image(library.path, library.image_size)) {
    const FailureReason why = unreadable_container(library.path);
    if (why.empty()) {
      std::fputs("zelmor: file read error\n", stderr);
    } else {
      std::fprintf(stderr, "zelmor: %s\n", shown_text(why.describe(), ShownCharset::kUtf8).c_str());
    }
    return code_value(ExitCode::kReadError);
  }
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, stderr)) return failed;
  // Said first: a listing read through a journal is not the library on disk.
  say_notices(reader, stderr);
  const int status =
      request.mode == Mode::kList ? list(reader, request.layout) : cat(reader, request.entries);
  if (std::fflush(stdout) != 0) return kStatusFailed;
  return status;
}

int run_grep_option(const OptionLibrary& library, std::string_view text, std::FILE* out,
                    std::FILE* err) {
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, err)) {
    return failed == code_value(ExitCode::kWaitTimedOut) ? failed : 2;
  }
  say_notices(reader, err);
  return grep_library(reader, text, out, err);
}

}  // namespace zelmor

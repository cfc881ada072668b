// Options print straight to standard output: no terminal is set up, so their
// output can be piped and compared byte for byte. Failures are named on
// standard error, one line each, and the run goes on with the next entry.
#include "shell/options.h"

#include <charconv>
#include <cstdio>

#include "platform/process/self_image.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

constexpr const char* kUsage =
    "Usage: zelmor [export [--long-names] | template | PATTERN... | OPTION]\n"
    "\n"
    "A self-contained text library: this file carries its own texts.\n"
    "  zelmor             show the catalogue of stored texts and read them\n"
    "  zelmor PATTERN...  store the matching text files (for example *.txt)\n"
    "  zelmor export      write the stored texts back into this directory\n"
    "    --long-names     under the long names the import kept in their descriptions\n"
    "  zelmor template    write ZELMOR.EXE, an empty library, into this directory\n"
    "  zelmor --list      list the stored texts: number, name, size, date, description\n"
    "  zelmor --list=tsv  the same, the fields separated by tabs\n"
    "  zelmor --cat NAME|NUMBER...\n"
    "                     print stored texts unchanged (name case ignored)\n"
    "  zelmor --grep TEXT every line of every stored text holding TEXT (case\n"
    "                     ignored), as NAME:LINE:text\n"
    "  zelmor -h, --help  show this help\n"
    "  zelmor --version   show the version\n"
    "  zelmor --wait=SECONDS ...\n"
    "                     wait at most SECONDS for another run of this library\n"
    "                     (before any of the above; the default waits on)\n"
    "\n"
    "Options only read the library; they work on a read-only file too.\n"
    "Exit status: 0 done; 1 an entry not found (--grep: no line found) or a\n"
    "read error; 2 a misused option; 3 (--list) the library is empty;\n"
    "75 another run held the library longer than --wait allowed.\n"
    "\n"
    "Keys in the catalogue:\n"
    "  Up, Down           move the highlight      PgUp, PgDn   previous, next page\n"
    "  Enter              read the text           Right Arrow  edit its description\n"
    "  N, D, S            sort by name, date, size\n"
    "  /                  search names, descriptions and texts\n"
    "  Escape, q, Ctrl-C  leave\n"
    "Keys in the reader:\n"
    "  PgDn, Space, Down  next page               PgUp, b, Up  previous page\n"
    "  Home, g            first page              End, G       last page\n"
    "  : NUMBER Enter     go to that page         Enter        mark this page\n"
    "  / TEXT Enter       search (case ignored)   n, N         next, previous match\n"
    "  F1, F2             text, background colour\n"
    "  F3                 switch between UTF-8 and code page 437\n"
    "  Escape, Alt-X, q, Ctrl-C  back to the catalogue (Ctrl-C twice: leave)\n";

constexpr const char* kUsageLine =
    "Usage: zelmor [--wait=SECONDS] [export [--long-names] | template | PATTERN... | "
    "--list[=tsv] | --cat NAME|NUMBER... | --grep TEXT | --help | --version]\n";

Option misused(const std::string& param) {
  Option option;
  option.kind = OptionKind::kMisused;
  option.misused = param;
  return option;
}

bool write_out(std::span<const uint8_t> bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool write_out(const std::string& text) {
  return write_out(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int list(const LibraryReader& library, ListLayout layout) {
  if (library.no_files == 0) {
    std::fputs("zelmor: no files found\n", stderr);
    return kStatusNoFiles;
  }
  for (int k = 1; k <= library.no_files; ++k) {
    if (!write_out(list_line(k, library.file_record[k], layout))) return kStatusFailed;
  }
  return kStatusListed;
}

int cat(const LibraryReader& library, const std::vector<std::string>& names) {
  CopyBuffer buffer;
  buffer.allocate();
  int status = kStatusListed;
  for (const std::string& name : names) {
    const int k = find_entry(library.file_record, library.no_files, name);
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

// SECONDS of --wait=SECONDS: a whole or decimal number of seconds, at most a day.
std::optional<std::chrono::milliseconds> wait_seconds(std::string_view text) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
      seconds > 86400) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

constexpr std::string_view kWaitOption = "--wait=";

}  // namespace

Option parse_option(const std::vector<std::string>& all_params) {
  Option option;
  if (!all_params.empty() && all_params.front().starts_with(kWaitOption)) {
    option.wait_bound =
        wait_seconds(std::string_view(all_params.front()).substr(kWaitOption.size()));
    if (!option.wait_bound) return misused(all_params.front());
    option.leading = 1;
  }
  const std::vector<std::string> params(all_params.begin() + static_cast<long>(option.leading),
                                        all_params.end());
  if (params.empty() || params.front().empty() || params.front().front() != '-') return option;
  const std::string& first = params.front();
  const bool alone = params.size() == 1;
  if (first == "-h" || first == "--help") {
    option.kind = OptionKind::kHelp;
  } else if (first == "--version" && alone) {
    option.kind = OptionKind::kVersion;
  } else if ((first == "--list" || first == "--list=tsv") && alone) {
    option.kind = OptionKind::kList;
    option.layout = first == "--list" ? ListLayout::kColumns : ListLayout::kTabs;
  } else if (first == "--cat" && !alone) {
    option.kind = OptionKind::kCat;
    option.names.assign(params.begin() + 1, params.end());
  } else if (first == "--grep" && params.size() == 2) {
    option.kind = OptionKind::kGrep;
    option.names.assign(params.begin() + 1, params.end());
  } else {
    Option wrong = misused(first);
    wrong.wait_bound = option.wait_bound;
    return wrong;
  }
  return option;
}

const char* usage_text() {
  return kUsage;
}

const char* usage_line() {
  return kUsageLine;
}

int run_library_option(const Option& option, const OptionLibrary& library) {
  if (library.path.empty() || !holds_program_image(library.path, library.image_size)) {
    std::fputs("zelmor: file read error\n", stderr);
    return code_value(ExitCode::kReadError);
  }
  LibraryReader reader(library.path, library.image_size, library.started);
  if (const int failed = read_for_option(reader, library, stderr)) return failed;
  // Said first: a listing read through a journal is not the library on disk.
  say_notices(reader, stderr);
  const int status =
      option.kind == OptionKind::kList ? list(reader, option.layout) : cat(reader, option.names);
  if (std::fflush(stdout) != 0) return kStatusFailed;
  return status;
}

}  // namespace zelmor

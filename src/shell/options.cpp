// Options print straight to standard output: no terminal is set up, so their
// output can be piped and compared byte for byte. Failures are named on
// standard error, one line each, and the run goes on with the next entry.
#include "shell/options.h"

#include <cstdio>

#include "platform/process/self_image.h"
#include "store/copy_buffer.h"
#include "store/exit_code.h"

namespace zelmor {
namespace {

constexpr const char* kUsage =
    "Usage: zelmor [export [--long-names] | template [NAME] | PATTERN... | OPTION]\n"
    "\n"
    "A self-contained text library: this file carries its own texts.\n"
    "  zelmor             show the catalogue of stored texts and read them\n"
    "  zelmor PATTERN...  store the matching text files (for example *.txt)\n"
    "  zelmor export      write the stored texts back into this directory\n"
    "    --long-names     under the long names the import kept in their descriptions\n"
    "  zelmor template    write ZELMOR.EXE, an empty library, into this directory\n"
    "  zelmor template NAME  the same under the name NAME\n"
    "  zelmor --list      list the stored texts: number, name, size, date, description\n"
    "  zelmor --list=tsv  the same, the fields separated by tabs\n"
    "  zelmor --cat NAME|NUMBER...\n"
    "                     print stored texts unchanged (name case ignored)\n"
    "  zelmor --grep TEXT every line of every stored text holding TEXT (case\n"
    "                     ignored), as NAME:LINE:text\n"
    "  zelmor --remove NAME|NUMBER...\n"
    "                     take entries out of the library (numbers as listed before)\n"
    "  zelmor --rename OLD NEW\n"
    "                     give an entry another 8.3 name\n"
    "  zelmor --replace PATTERN...\n"
    "                     store files in place of the entries of the same name\n"
    "  zelmor --update PATTERN...\n"
    "                     the same, only for files newer than the stored text\n"
    "  zelmor --compact   give back the space removed and replaced texts held\n"
    "  zelmor -h, --help  show this help\n"
    "  zelmor --version   show the version\n"
    "\n"
    "--list, --cat and --grep only read the library; they work on a read-only\n"
    "file too. --remove, --rename, --replace, --update and --compact end with 8\n"
    "on a library this user cannot write.\n"
    "Exit status: 0 done; 1 an entry not found (--grep: no line found) or a\n"
    "read error; 2 a misused option; 3 (--list) the library is empty.\n"
    "\n"
    "Keys in the catalogue:\n"
    "  Up, Down           move the highlight      PgUp, PgDn   previous, next page\n"
    "  Enter              read the text           Right Arrow  edit its description\n"
    "  N, D, S            sort by name, date, size (the same key again: reversed)\n"
    "  Delete, F8         remove the entry        F6           rename it\n"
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
    "Usage: zelmor [export [--long-names] | template [NAME] | PATTERN... | --list[=tsv] | --cat "
    "NAME|NUMBER... | --remove NAME|NUMBER... | --rename OLD NEW | --replace PATTERN... | "
    "--update PATTERN... | --compact | --help | --version]\n";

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

int list(const RecordSnapshot& snapshot, int64_t image_size, ListLayout layout) {
  if (snapshot.no_files == 0) {
    std::fputs("zelmor: no files found\n", stderr);
    return kStatusNoFiles;
  }
  for (int k = 1; k <= snapshot.no_files; ++k) {
    if (!write_out(list_line(k, snapshot.file_record[k], layout))) return kStatusFailed;
  }
  // The tab layout stays one line per entry, for scripts.
  if (layout == ListLayout::kColumns &&
      !write_out(space_line(snapshot.file_record, snapshot.no_files, snapshot.container_size,
                            image_size))) {
    return kStatusFailed;
  }
  return kStatusListed;
}

int cat(const std::string& container_path, const RecordSnapshot& snapshot,
        const std::vector<std::string>& names) {
  CopyBuffer buffer;
  buffer.allocate();
  int status = kStatusListed;
  for (const std::string& name : names) {
    const int k = find_entry(snapshot, name);
    if (k == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "zelmor: %s: no such entry\n", name.c_str());
      status = kStatusFailed;
      continue;
    }
    const auto sink = [](std::span<const uint8_t> bytes) { return write_out(bytes); };
    const PrintResult printed = print_entry(container_path, snapshot, k, buffer, sink);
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

Option parse_option(const std::vector<std::string>& params) {
  Option option;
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
  } else if (first == "--remove" && !alone) {
    option.kind = OptionKind::kRemove;
    option.names.assign(params.begin() + 1, params.end());
  } else if (first == "--rename" && params.size() == 3) {
    option.kind = OptionKind::kRename;
    option.names.assign(params.begin() + 1, params.end());
  } else if (first == "--compact" && alone) {
    option.kind = OptionKind::kCompact;
  } else if ((first == "--replace" || first == "--update") && !alone) {
    option.kind = first == "--replace" ? OptionKind::kReplace : OptionKind::kUpdate;
    option.names.assign(params.begin() + 1, params.end());
  } else {
    return misused(first);
  }
  return option;
}

const char* usage_text() {
  return kUsage;
}

const char* usage_line() {
  return kUsageLine;
}

int run_library_option(const Option& option, const std::string& container_path,
                       int64_t image_size) {
  RecordSnapshot snapshot;
  if (container_path.empty() || !holds_program_image(container_path, image_size) ||
      read_record_snapshot(container_path, image_size, snapshot) != 0) {
    std::fputs("zelmor: file read error\n", stderr);
    return code_value(ExitCode::kReadError);
  }
  const int status = option.kind == OptionKind::kList ? list(snapshot, image_size, option.layout)
                                                      : cat(container_path, snapshot, option.names);
  if (std::fflush(stdout) != 0) return kStatusFailed;
  return status;
}

}  // namespace zelmor

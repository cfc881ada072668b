// FindFirst takes the whole answer at once: the directory is read, its DOS
// view built and matched, and FindNext walks the list. A directory changing
// during a walk therefore never yields a name twice or skips one.
#include "platform/files/dos_find.h"

#include <strings.h>

#include "platform/ascii.h"
#include "platform/files/dos_names.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_result.h"
#include "platform/process/signals.h"

namespace zelmor {
namespace {

bool has_wildcard(const std::string& text) {
  return text.find_first_of("*?") != std::string::npos;
}

bool wanted(const dospath::DirEntry& entry, uint8_t attribute) {
  if (entry.kind == dospath::Kind::kFile) return true;
  return entry.kind == dospath::Kind::kDirectory && (attribute & kDirectoryAttribute) != 0;
}

void add_found(SearchRec& search, const dospath::DirEntry& entry) {
  search.found.push_back(entry.dos);
  search.found_hosts.push_back(entry.host);
}

// A name without wildcards that is a host file's own spelling (a long name
// a shell expanded) stands for that file alone; `same` decides what counts
// as the same spelling.
template <typename Same>
bool find_spelt(const std::vector<dospath::DirEntry>& view, const std::string& last,
                uint8_t attribute, SearchRec& search, Same same) {
  if (has_wildcard(last)) return false;
  for (const auto& entry : view) {
    if (same(entry.host, last) && wanted(entry, attribute)) {
      add_found(search, entry);
      return true;
    }
  }
  return false;
}

bool exactly(const std::string& a, const std::string& b) {
  return a == b;
}
bool ignoring_case(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

bool dos_wildcard_match(const std::string& pattern, const std::string& name83) {
  const std::string templ = dosnames::fixed_fields(pattern);
  const std::string name = dosnames::fixed_fields(name83);
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] != '?' && templ[i] != name[i]) return false;
  }
  return true;
}

int16_t FindFirst(const std::string& pattern, uint8_t attribute, SearchRec& search) {
  signals::check();
  search = SearchRec{};
  dospath::Split split;
  if (const int16_t code = dospath::split_and_resolve_directory(pattern, split)) return code;
  std::vector<dospath::DirEntry> view;
  if (!dospath::read_view(split.directory, view)) return io::kPathNotFound;
  const std::string last(ascii::trim_right(split.last));
  if (find_spelt(view, last, attribute, search, exactly)) return FindNext(search);
  for (const auto& entry : view) {
    if (wanted(entry, attribute) && dos_wildcard_match(last, entry.dos)) {
      add_found(search, entry);
    }
  }
  if (search.found.empty()) find_spelt(view, last, attribute, search, ignoring_case);
  return FindNext(search);
}

int16_t FindNext(SearchRec& search) {
  signals::check();
  if (search.next >= search.found.size()) {
    search.Name.clear();
    search.HostName.clear();
    return io::kNoMoreFiles;
  }
  search.HostName = search.found_hosts[search.next];
  search.Name = search.found[search.next++];
  return io::kOk;
}

bool names_directory(const std::string& request) {
  std::string path = request;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty()) return false;
  return dospath::resolve(path).kind == dospath::Kind::kDirectory;
}

}  // namespace zelmor

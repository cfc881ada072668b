// Resolution walks the path one component at a time. An exact host name is
// tried first with a single stat, so names the program spells as the host
// does (the common case) never read the directory.
#include "platform/files/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/ascii.h"
#include "platform/files/directory_view.h"
#include "platform/files/dos_names.h"
#include "platform/files/io_result.h"

namespace zelmor::dospath {
namespace {

// The name itself first: a missing name, the most common answer where a
// file is about to be created, then takes one look, and only a link a
// second one, at what it points to.
Kind kind_of(const std::string& host_path) {
  struct stat st {};
  if (lstat(host_path.c_str(), &st) != 0) {
    // Something that cannot be looked at (no search permission) is no
    // place to create a file either.
    return errno == ENOENT || errno == ENOTDIR ? Kind::kMissing : Kind::kOther;
  }
  // A dangling link is not followed.
  if (S_ISLNK(st.st_mode) && stat(host_path.c_str(), &st) != 0) return Kind::kOther;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

// The directory's own type answer where it has one; links (which may point
// at a regular file) and file systems without types need a stat.
Kind kind_from_type(unsigned char type, const std::string& host_dir, const char* name) {
  if (type == DT_REG) return Kind::kFile;
  if (type == DT_DIR) return Kind::kDirectory;
  if (type == DT_LNK || type == DT_UNKNOWN) return kind_of(join(host_dir, name));
  return Kind::kOther;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::string current;
  for (char c : path) {
    if (is_separator(c)) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

// Characters no DOS name may hold and no file of ours may be created with.
bool unusable(const std::string& component) {
  if (component.empty()) return true;
  return std::any_of(component.begin(), component.end(), [](char c) {
    return c == '*' || c == '?' || static_cast<unsigned char>(c) < 0x20;
  });
}

}  // namespace

bool read_view(const std::string& host_dir, std::vector<DirEntry>& view) {
  view.clear();
  DIR* dir = opendir(host_dir.empty() ? "." : host_dir.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const Kind kind = kind_from_type(entry->d_type, host_dir, entry->d_name);
    if (kind == Kind::kFile || kind == Kind::kDirectory) view.push_back({entry->d_name, "", kind});
  }
  closedir(dir);
  name_view(view);
  return true;
}

void name_view(std::vector<DirEntry>& view) {
  std::sort(view.begin(), view.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.host < b.host; });
  std::vector<std::string> names;
  names.reserve(view.size());
  for (const auto& entry : view) names.push_back(entry.host);
  const std::vector<std::string> dos = dosnames::assign_dos_names(names);
  for (size_t i = 0; i < view.size(); ++i) view[i].dos = dos[i];
}

bool has_drive_letter(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return false;
  return ascii::is_letter(path[0]);
}

std::string join(const std::string& host_dir, const std::string& name) {
  if (host_dir.empty()) return name;
  if (host_dir.back() == '/') return host_dir + name;
  return host_dir + "/" + name;
}

DirEntry find_component(const std::string& host_dir, const std::string& component) {
  const std::string name(ascii::trim_right(component));
  if (unusable(name)) return {"", "", Kind::kMissing};
  const Kind exact = kind_of(join(host_dir, name));
  if (exact != Kind::kMissing) return {name, "", exact};
  if (name[0] == '.') return {"", "", Kind::kMissing};  // dot-names have no DOS name
  const std::vector<DirEntry>* view = current_view(host_dir);
  if (!view) return {"", "", Kind::kMissing};
  const std::string wanted = dosnames::lookup_form(name);
  for (const auto& entry : *view) {
    if (entry.dos == wanted) return entry;
  }
  for (const auto& entry : *view) {
    if (strcasecmp(entry.host.c_str(), name.c_str()) == 0) return entry;
  }
  return {"", "", Kind::kMissing};
}

int16_t split_and_resolve_directory(const std::string& dos_path, Split& split) {
  if (has_drive_letter(dos_path)) return io::kPathNotFound;
  std::vector<std::string> parts = components(dos_path);
  split.last = parts.back();
  parts.pop_back();
  std::string dir;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string part(ascii::trim_right(parts[i]));
    if (part.empty()) {
      if (i == 0) dir = "/";  // a leading separator: from the root
      continue;               // doubled separators mean nothing more
    }
    if (part == "." || part == "..") {
      dir = join(dir, part);
      continue;
    }
    const DirEntry entry = find_component(dir, part);
    if (entry.kind != Kind::kDirectory) return io::kPathNotFound;
    dir = join(dir, entry.host);
  }
  split.directory = dir;
  return io::kOk;
}

Resolved resolve(const std::string& dos_path) {
  Resolved out;
  Split split;
  out.code = split_and_resolve_directory(dos_path, split);
  if (out.code != io::kOk) return out;
  std::string last(ascii::trim_right(split.last));
  if (last == "." || last == "..") {
    out.host = join(split.directory, last);
    out.kind = Kind::kDirectory;
    return out;
  }
  while (last.size() > 1 && last.back() == '.') last.pop_back();  // "NAME." is "NAME"
  if (unusable(last) || last.size() > NAME_MAX) {
    out.code = io::kFileNotFound;
    return out;
  }
  const DirEntry entry = find_component(split.directory, last);
  if (entry.kind == Kind::kMissing) {
    out.host = join(split.directory, last);
    return out;
  }
  out.host = join(split.directory, entry.host);
  out.kind = entry.kind;
  return out;
}

Resolved resolve_exact(const std::string& name) {
  Resolved out;
  std::string last(ascii::trim_right(name));
  while (last.size() > 1 && last.back() == '.') last.pop_back();
  if (last.find_first_of("/\\") != std::string::npos || has_drive_letter(last)) {
    out.code = io::kPathNotFound;
    return out;
  }
  if (unusable(last) || last.size() > NAME_MAX || last == "." || last == "..") {
    out.code = io::kFileNotFound;
    return out;
  }
  out.host = last;
  out.kind = kind_of(last);
  return out;
}

}  // namespace zelmor::dospath
